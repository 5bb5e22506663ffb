#!/usr/bin/env bash
# `cmake --install` and scripts/install make the same installation, file for
# file (names, types, modes, bytes): fresh, staged through DESTDIR; and over
# an installation in use, whose messages, settings, archive, sayings deck and
# recorded directory both keep, also where the deck does not fit the new
# sayings. Only the slot that mbinst writes into mbell differs between two
# installations in two folders. A prefix mbinst could not record is refused
# by both before anything is written.
# Usage: install_target_matches_script.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$2"
cmake="${CMAKE_COMMAND:-cmake}"

work="$(cd "$(mktemp -d /tmp/mbi.XXXXXX)" && pwd -P)"
trap 'rm -rf -- "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# scripts/install links ~/.local/bin/mbell: a home of the test's own.
export HOME="$work/home"

by_script() { bash "$src/scripts/install" --build "$build" "$1" >"$work/script.out" 2>&1 || fail "scripts/install $1: $(cat "$work/script.out")"; }
by_cmake() {
    DESTDIR="${2:-}" "$cmake" --install "$build" --prefix "$1" >"$work/cmake.out" 2>&1 ||
        fail "cmake --install --prefix $1: $(cat "$work/cmake.out")"
}

# mbell with the slot's 50 bytes blanked out.
without_slot() {
    { head -c 7281 "$1"; printf '%50s' ''; tail -c +7332 "$1"; } >"$2"
}

# same A B [slots]: the trees hold the same names, types and modes, and the
# same bytes; with `slots`, mbell's slot may differ.
same() {
    local a="$1" b="$2" slots="${3:-}" name
    diff <(cd "$a" && find . -printf '%y %m %P\n' | sort) <(cd "$b" && find . -printf '%y %m %P\n' | sort) >"$work/diff" ||
        fail "$a and $b differ in names, types or modes:
$(cat "$work/diff")"
    while IFS= read -r name; do
        if [[ -n "$slots" && "$name" == mbell ]]; then
            without_slot "$a/mbell" "$work/a.mbell"
            without_slot "$b/mbell" "$work/b.mbell"
            cmp -s "$work/a.mbell" "$work/b.mbell" || fail "mbell differs beyond its slot in $a and $b"
        else
            cmp -s "$a/$name" "$b/$name" || fail "$name differs in $a and $b"
        fi
    done < <(cd "$a" && find . -type f -printf '%P\n')
}

slot_of() { dd if="$1" bs=1 skip=7281 count=50 status=none; }

# ---- Fresh, staged -----------------------------------------------------------

by_script "$work/s/opt/mb"
by_cmake /opt/mb "$work/stage"
same "$work/s/opt/mb" "$work/stage/opt/mb"
for name in mbell mbell-ical mbinst mbpath help.dat saywhat.dat saypnt.dat archive.txt \
    share/man/man1/mbell.1 share/man/man1/mbinst.1 share/man/man1/mbpath.1; do
    [[ -f "$work/stage/opt/mb/$name" ]] || fail "cmake --install did not install $name"
done
[[ ! -s "$work/stage/opt/mb/archive.txt" ]] || fail "the new archive.txt is not empty"
cmp -s "$build/mbell" "$work/stage/opt/mb/mbell" || fail "the installed mbell is not the built one"
[[ "$(slot_of "$work/stage/opt/mb/mbell")" == "ZAP$(printf '%47s' '')" ]] || fail "a fresh mbell's slot is not as delivered"
[[ ! -e "$work/stage/opt/mb/mess-of-.d8a" ]] || fail "an install made what mbinst makes"
grep -qxF "$work/stage/opt/mb/mbell" "$build/install_manifest.txt" || fail "mbell is not in install_manifest.txt"

# ---- Over an installation in use ----------------------------------------------

# Two identical installations in use, one for each way: mbinst recorded each,
# and the user has a message, an archive, a deck half drawn.
use() {
    local dir="$1" deck="$2"
    by_script "$dir"
    (cd "$dir" && MBELL_TODAY=1993-12-15 ./mbinst >/dev/null) || fail "mbinst in $dir"
    printf '\x00\xff\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x04Milk%115s' '' >"$dir/mess-of-.d8a"
    printf 'Archived on: Monday 12-13-1993 ---------\r\nOld one\r\n\r\n' >"$dir/archive.txt"
    printf "$deck" >"$dir/saypnt.dat"
    printf 'my own sayings' >"$dir/saywhat.dat"
}
for deck in '\x02\x00\x03\x00\x05\x00' '\x02\x00\x03\x00\x30\x75'; do  # the last one names saying 30000
    rm -rf "$work/a" "$work/b"
    use "$work/a" "$deck"
    use "$work/b" "$deck"
    cp -a "$work/a" "$work/before"
    by_cmake "$work/a"
    by_script "$work/b"
    same "$work/a" "$work/b" slots
    [[ "$(slot_of "$work/a/mbell")" == "$(printf '%-50s' "$work/a")" ]] || fail "cmake --install lost the directory recorded in mbell"
    [[ "$(slot_of "$work/b/mbell")" == "$(printf '%-50s' "$work/b")" ]] || fail "scripts/install lost the directory recorded in mbell"
    for name in mess-of-.d8a stat.inf archive.txt saypnt.dat; do
        cmp -s "$work/before/$name" "$work/a/$name" || fail "cmake --install changed the user's $name"
    done
    if [[ "$deck" == *30* ]]; then
        cmp -s "$work/before/saywhat.dat" "$work/a/saywhat.dat" || fail "a deck that does not fit lost its sayings"
    else
        cmp -s "$build/data/saywhat.dat" "$work/a/saywhat.dat" || fail "a deck that fits did not get the new sayings"
    fi
    rm -rf "$work/before"
done

# ---- A prefix mbinst could not record -------------------------------------------

long="/opt/$(printf 'x%.0s' {1..50})"
if DESTDIR="$work/long" "$cmake" --install "$build" --prefix "$long" >"$work/cmake.out" 2>&1; then
    fail "cmake --install took a prefix of ${#long} bytes"
fi
grep -qF "at most 50" "$work/cmake.out" || fail "cmake --install said: $(cat "$work/cmake.out")"
[[ ! -e "$work/long" ]] || fail "cmake --install wrote something for a prefix it refused: $(find "$work/long")"
if bash "$src/scripts/install" --build "$build" "$work/long$long" >/dev/null 2>&1; then
    fail "scripts/install took a directory of more than 50 bytes"
fi

echo "install target matches scripts/install: passed"
