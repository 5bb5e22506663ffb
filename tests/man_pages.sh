#!/usr/bin/env bash
# The man pages: Debian's mandoc finds nothing to say about them (run in
# man/, where their references to one another resolve), each program has
# one, and every option a program's --help names is in its page.
# Usage: man_pages.sh BUILD_DIR SOURCE_DIR   (exit 77: mandoc missing)
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$2"
command -v mandoc >/dev/null 2>&1 || { echo "SKIP: mandoc is not installed"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$src/man"
for program in mbell mbinst mbpath; do
    [[ -f "$program.1" ]] || fail "no man page $program.1"
    grep -qx ".Nm $program" "$program.1" || fail "$program.1 does not name $program"
    # Every --name that the help lists (at the start of a line, after
    # "-x, ", or after "[" or "|") is a .Fl in the page, whose "\-" is a dash.
    page="$(sed 's/\\-/-/g' "$program.1")"
    while IFS= read -r option; do
        grep -qE "Fl ([A-Za-z] , )?${option#-}( |$)" <<<"$page" ||
            fail "$program.1 lacks $option, which $program --help names"
    done < <("$build/$program" --help | grep -oE '(^ *(-[A-Za-z], )?|[[|] ?)--[a-z-]+' | grep -oE -- '--[a-z-]+' | sort -u)
    # Short names ("  -h, --help" or "[-h | --help"): an item ".It Fl h , ...".
    while IFS= read -r option; do
        grep -qE "^\.It Fl ${option#-} , " "$program.1" ||
            fail "$program.1 lacks the item of $option, which $program --help names"
    done < <("$build/$program" --help | grep -oE '(^ *|[[|] ?)-[A-Za-z]([ ,|]|$)' | grep -oE -- '-[A-Za-z]' | sort -u)
done

code=0
lint="$(mandoc -Tlint -W all ./*.1 2>&1)" || code=$?
[[ -z "$lint" && "$code" == 0 ]] || fail "mandoc -Tlint (exit $code):
$lint"
echo "man pages: passed"
