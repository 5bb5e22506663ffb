#!/usr/bin/env bash
# A home folder of 40 bytes makes ~/.local/share/mindbell 63 bytes long, more
# than the slot's 50: scripts/install takes it, mbinst records it as
# ~/.local/share/mindbell, and mbell started from another folder finds its
# data there, the agenda and the screen alike; a reinstall keeps the record.
# A folder that fits neither way is refused by scripts/install, by
# `cmake --install` and by mbinst, each with the reason.
# Usage: long_home.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux missing)
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$2"
cmake="${CMAKE_COMMAND:-cmake}"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mblh

base="$work/h"
pad=$((40 - ${#base}))
((pad > 0)) || { echo "SKIP: the temporary folder is too long for a home of 40 bytes"; exit 77; }
export HOME="$base$(printf '%*s' "$pad" '' | tr ' ' 'u')"
((${#HOME} == 40)) || fail "HOME is ${#HOME} bytes"
mkdir -p "$HOME"
inst="$HOME/.local/share/mindbell"

bash "$src/scripts/install" --no-link --build "$build" "$inst" >"$work/out" 2>&1 || fail "scripts/install: $(cat "$work/out")"
(cd "$inst" && ./mbinst) >"$work/mbinst.out" || fail "mbinst failed: $(cat "$work/mbinst.out")"
grep -qxF "(recorded as ~/.local/share/mindbell, below the home folder $HOME)" "$work/mbinst.out" ||
    fail "mbinst said: $(cat "$work/mbinst.out")"
slot="$(dd if="$inst/mbell" bs=1 skip=7281 count=50 status=none)"
[[ "$slot" == "$(printf '%-50s' '~/.local/share/mindbell')" ]] || fail "slot holds \"$slot\""

# Three non-dated messages, and the agenda from elsewhere.
python3_e2e - "$inst/mess-of-.d8a" <<'PY'
import sys
record = b'\x00\xff\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x01C' + b' ' * 119
open(sys.argv[1], 'wb').write(record * 3)
PY
elsewhere="$work/elsewhere"
mkdir "$elsewhere"
count="$(cd "$elsewhere" && mbell_count="$("$inst/mbell" --count 2>"$work/err")" && echo "$mbell_count")" ||
    fail "mbell --count failed: $(cat "$work/err")"
[[ "$count" == 3 ]] || fail "mbell --count printed \"$count\""

# HOME unset: the password database's home folder, which is not this one.
code=0
(cd "$elsewhere" && env -u HOME "$inst/mbell" --count >"$work/out" 2>"$work/err") || code=$?
[[ "$code" == 1 ]] || fail "without HOME mbell --count ended with $code: $(cat "$work/out" "$work/err")"
grep -qF "there is no message database (mess-of-.d8a) in $(getent passwd "$(id -u)" | cut -d: -f6)/.local/share/mindbell" "$work/err" ||
    fail "without HOME mbell said: $(cat "$work/err")"

# The screen, started from elsewhere, finds the data too.
cat >"$work/tmux.conf" <<'CONF'
set -g default-terminal screen
set -g status off
set -g remain-on-exit on
CONF
run="cd '$elsewhere' && HOME='$HOME' MBELL_TODAY=1993-12-15 LC_ALL=C.UTF-8 MBELL_SOUND=off '$inst/mbell'; echo \$? >'$work/status'"
tm -f "$work/tmux.conf" new-session -d -s mb -x 80 -y 25 "$run"
shows_legend() { pane | sed -n 2p | grep -qF 'Esc=Exit.'; }
wait_for 30 shows_legend || fail "the main screen did not appear"
if pane all | grep -q 'Mindbell is looking'; then fail "mbell did not find its data files"; fi
tm send-keys -t mb Escape
wait_for 30 test -s "$work/status" || fail "mbell did not end on Esc"
[[ "$(cat "$work/status")" == 0 ]] || fail "mbell ended with exit code $(cat "$work/status")"
[[ -z "$(ls -A "$elsewhere")" ]] || fail "mbell left files in its start directory"

# A reinstall keeps what mbinst recorded, so mbinst need not run again.
bash "$src/scripts/install" --no-link --build "$build" "$inst" >/dev/null 2>&1 || fail "second scripts/install failed"
[[ "$(dd if="$inst/mbell" bs=1 skip=7281 count=50 status=none)" == "$slot" ]] || fail "the reinstall lost the slot"
DESTDIR='' "$cmake" --install "$build" --prefix "$inst" >"$work/cmake.out" 2>&1 || fail "cmake --install: $(cat "$work/cmake.out")"
[[ "$(dd if="$inst/mbell" bs=1 skip=7281 count=50 status=none)" == "$slot" ]] || fail "cmake --install lost the slot"

# Neither way: too long below the home folder, and a long folder elsewhere.
deep="$HOME/$(printf '%049d' 0)"
beside="$work/$(printf '%060d' 0)"
refuse() {
    local dir="$1" reason="$2"
    if bash "$src/scripts/install" --no-link --build "$build" "$dir" >"$work/out" 2>&1; then fail "scripts/install took $dir"; fi
    grep -qF "$reason" "$work/out" || fail "scripts/install said: $(cat "$work/out")"
    [[ ! -e "$dir" ]] || fail "scripts/install made $dir before refusing it"
    if "$cmake" --install "$build" --prefix "$dir" >"$work/cmake.out" 2>&1; then fail "cmake --install took $dir"; fi
    # CMake wraps its message's lines.
    tr '\n' ' ' <"$work/cmake.out" | tr -s ' ' | grep -qF "$reason" || fail "cmake --install said: $(cat "$work/cmake.out")"
    [[ ! -e "$dir" ]] || fail "cmake --install made $dir before refusing it"
}
refuse "$deep" "and as ~/$(printf '%049d' 0) 51;"
refuse "$beside" "and does not lie below the home folder;"
mkdir -p "$deep" "$beside"
for dir in "$deep" "$beside"; do
    cp "$inst/mbinst" "$build/mbell" "$dir/"
    code=0
    (cd "$dir" && ./mbinst) >"$work/mbinst.out" || code=$?
    [[ "$code" == 1 ]] || fail "mbinst in $dir ended with $code"
    grep -qxF "Error! The directory $dir is longer than 50 characters;" "$work/mbinst.out" || fail "mbinst said: $(cat "$work/mbinst.out")"
done
grep -qxF "and it does not lie below the home folder $HOME;" "$work/mbinst.out" || fail "mbinst said: $(cat "$work/mbinst.out")"
(cd "$deep" && ./mbinst) >"$work/mbinst.out" || true
grep -qxF "and as ~/$(printf '%049d' 0) it is 51 characters long;" "$work/mbinst.out" || fail "mbinst said: $(cat "$work/mbinst.out")"

echo "long home: passed"
