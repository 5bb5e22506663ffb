#!/usr/bin/env bash
# scripts/install (as scripts/run calls it) links ~/.local/bin/mbell to the
# installed mbell, says so, and says how to put ~/.local/bin on the PATH when
# the shell lacks it. Through the link, in a new login shell whose ~/.profile
# is Debian's default, `mbell --count` finds the installation. A second
# install replaces the link; a file of the user's own there is left alone;
# --no-link makes none.
# Usage: path_link.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$2"

work="$(cd "$(mktemp -d /tmp/mbpl.XXXXXX)" && pwd -P)"
trap 'rm -rf -- "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

home="$work/home"
mkdir -p "$home"
# Debian's default ~/.profile, as /etc/skel gives it.
cat >"$home/.profile" <<'PROFILE'
if [ -n "$BASH_VERSION" ]; then
    if [ -f "$HOME/.bashrc" ]; then
        . "$HOME/.bashrc"
    fi
fi
if [ -d "$HOME/bin" ] ; then
    PATH="$HOME/bin:$PATH"
fi
if [ -d "$HOME/.local/bin" ] ; then
    PATH="$HOME/.local/bin:$PATH"
fi
PROFILE

inst="$home/.local/share/mindbell"
HOME="$home" PATH=/usr/bin:/bin bash "$src/scripts/install" --build "$build" "$inst" >"$work/out" 2>&1 ||
    fail "scripts/install: $(cat "$work/out")"
(cd "$inst" && ./mbinst >/dev/null) || fail "mbinst failed"

link="$home/.local/bin/mbell"
[[ -L "$link" && "$(readlink "$link")" == "$inst/mbell" ]] || fail "no link $link to $inst/mbell: $(ls -l "$home/.local/bin" 2>&1)"
grep -qxF "Linked $home/.local/bin/mbell to $inst/mbell" "$work/out" || fail "the link was not named: $(cat "$work/out")"
grep -qF "$home/.local/bin is not on this shell's PATH" "$work/out" || fail "the missing PATH entry was not named: $(cat "$work/out")"
grep -qF 'PATH="$HOME/.local/bin:$PATH"' "$work/out" || fail "the line for ~/.profile was not given: $(cat "$work/out")"

# Two messages in the database, due every day.
python3 - "$inst/mess-of-.d8a" <<'PY'
import sys
record = b'\x00\xff\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x01C' + b' ' * 119
open(sys.argv[1], 'wb').write(record * 2)
PY

# A new login shell, as the issue's user has it: from another folder,
# nothing of ours in the environment.
elsewhere="$work/elsewhere"
mkdir "$elsewhere"
for path in /usr/bin:/bin "$home/.local/bin:/usr/bin:/bin"; do
    count="$(cd "$elsewhere" && env -i HOME="$home" PATH="$path" sh -lc 'mbell --count' 2>"$work/err")" ||
        fail "mbell --count in a login shell (PATH=$path) failed: $(cat "$work/err")"
    [[ "$count" == 2 ]] || fail "mbell --count in a login shell (PATH=$path) printed \"$count\": $(cat "$work/err")"
done
[[ -z "$(ls -A "$elsewhere")" ]] || fail "mbell left files in $elsewhere"

# With ~/.local/bin on the PATH, no advice; a second install replaces the link.
other="$work/other"
HOME="$home" PATH="$home/.local/bin:/usr/bin:/bin" bash "$src/scripts/install" --build "$build" "$other" >"$work/out" 2>&1 ||
    fail "second scripts/install: $(cat "$work/out")"
[[ "$(readlink "$link")" == "$other/mbell" ]] || fail "the second install left the link at $(readlink "$link")"
if grep -qF "not on this shell's PATH" "$work/out"; then fail "advice given although the PATH has ~/.local/bin"; fi
[[ -z "$(find "$home/.local/bin" -name '.mbell.*')" ]] || fail "a temporary link was left behind"

# --no-link leaves it; a file of the user's own is never replaced.
HOME="$home" bash "$src/scripts/install" --no-link --build "$build" "$inst" >/dev/null 2>&1 || fail "--no-link install failed"
[[ "$(readlink "$link")" == "$other/mbell" ]] || fail "--no-link changed the link"
rm "$link"
printf '#!/bin/sh\n' >"$link"
HOME="$home" bash "$src/scripts/install" --build "$build" "$inst" >"$work/out" 2>&1 || fail "install over a user's file failed"
[[ ! -L "$link" && "$(cat "$link")" == '#!/bin/sh' ]] || fail "the user's own ~/.local/bin/mbell was replaced"
grep -qF "is a file of its own, not a link; left alone" "$work/out" || fail "the kept file was not named: $(cat "$work/out")"

echo "path link: passed"
