#!/usr/bin/env bash
# End to end in a real terminal: scripts/install into a fresh directory,
# mbinst there, then mbell started from another directory inside tmux
# (80 x 25, on a tmux server of its own) finds its data, shows the main screen and
# ends with exit code 0 on Esc.
# Usage: install_and_start.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mbe

# Install, then record the directory in mbell.
inst="$work/inst"
bash "$src/scripts/install" --build "$build" "$inst" >/dev/null
(cd "$inst" && env -u MBELL_TODAY ./mbinst) >"$work/mbinst.out" || fail "mbinst failed: $(cat "$work/mbinst.out")"
grep -qxF "Installing Mindbell in sub-directory $inst" "$work/mbinst.out" || fail "mbinst said: $(cat "$work/mbinst.out")"
slot="$(dd if="$inst/mbell" bs=1 skip=7281 count=50 status=none)"
[[ "$slot" == "$(printf '%-50s' "$inst")" ]] || fail "slot holds \"$slot\""

# Start mbell from elsewhere: it has to find the install directory by its slot.
elsewhere="$work/elsewhere"
mkdir "$elsewhere"
cat >"$work/tmux.conf" <<'CONF'
set -g default-terminal screen
set -g status off
set -g remain-on-exit on
CONF
# The pane's shell notes mbell's process id (exec keeps it) and, when mbell
# has ended, its exit code. This is the one run on the machine's own clock
# (MBELL_TODAY unset): send it nothing but Esc. C on the add screen would ask
# the system to set its clock, and as root that succeeds.
run="cd '$elsewhere' && env -u MBELL_TODAY LC_ALL=C.UTF-8 MBELL_SOUND=off MBELL_PRINTER='$work/printer.out' sh -c 'echo \$\$ >\"\$0\"; exec \"\$1\"' '$work/pid' '$inst/mbell'; echo \$? >'$work/status'"
tm -f "$work/tmux.conf" new-session -d -s mb -x 80 -y 25 "$run"

running() { [[ -s "$work/pid" && ! -e "$work/status" ]] && kill -0 "$(cat "$work/pid")" 2>/dev/null; }
shows_legend() { pane | sed -n 2p | grep -qF 'Esc=Exit.'; }
legend_or_ended() { shows_legend || ! running; }
wait_for 30 running || fail "mbell did not start"
wait_for 30 legend_or_ended || true
shows_legend || fail "the main screen's key legend did not appear"
if pane all | grep -q 'Mindbell is looking'; then fail "mbell did not find its data files"; fi

tm send-keys -t mb Escape
wait_for 30 test -s "$work/status" || fail "mbell did not end on Esc"
[[ "$(cat "$work/status")" == 0 ]] || fail "mbell ended with exit code $(cat "$work/status")"
[[ -z "$(ls -A "$elsewhere")" ]] || fail "mbell left files in its start directory: $(ls -A "$elsewhere")"

# A malformed MBELL_TODAY is a clear error before anything else happens.
code=0
(cd "$elsewhere" && MBELL_TODAY=1993-13-01 "$inst/mbell" </dev/null >"$work/out" 2>"$work/err") || code=$?
[[ "$code" == 2 ]] || fail "a malformed MBELL_TODAY gave exit code $code"
grep -qF 'MBELL_TODAY must be a date written YYYY-MM-DD, not "1993-13-01"' "$work/err" || fail "mbell said: $(cat "$work/err")"
[[ ! -s "$work/out" ]] || fail "mbell wrote to the terminal: $(cat "$work/out")"

echo "install and start: passed"
