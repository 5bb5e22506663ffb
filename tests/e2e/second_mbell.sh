#!/usr/bin/env bash
# Two interactive mbells on one install directory, in tmux: while the first
# shows its main screen, a second one started there refuses with one line on
# stderr and exit 1, and changes nothing; the first goes on working (a
# message dismissed and deleted) and, once it has ended, mbell starts there
# again.
# Usage: second_mbell.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mb2

inst="$work/inst"
bash "$src/scripts/install" --build "$build" "$inst" >/dev/null 2>&1
record() { printf '\x00\xff\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x06%s%114s' "$1" ''; }
{ record "First."; record "Second"; } >"$inst/mess-of-.d8a"
printf '\x02\x00\x00\x00\x00\x00\x06\x00\x96\x00\x00\xE4\x7E\x15\x00' >"$inst/stat.inf"  # sayings off

cat >"$work/tmux.conf" <<'CONF'
set -g default-terminal screen-256color
set -g status off
set -g remain-on-exit on
CONF
# run.sh NAME: mbell in the install directory, its stderr and exit code kept
# as NAME.err and NAME.status.
cat >"$work/run.sh" <<SH
cd '$inst'
LC_ALL=C.UTF-8 MBELL_TODAY=1993-12-15 MBELL_SOUND=off ./mbell 2>'$work/'"\$1"'.err'
echo \$? >'$work/'"\$1"'.status'
SH
tm -f "$work/tmux.conf" new-session -d -s mb -x 80 -y 25 "bash '$work/run.sh' one"
wait_for 30 shows 'Esc=Exit.' || fail "the first mbell did not show its main screen"
shows 'First.' || fail "the first mbell does not list the first message"
snapshot() { (cd "$inst" && find . -type f -exec sha256sum -- {} + | sort); }
before="$(snapshot)"

tm new-window -d -t mb -n two "bash '$work/run.sh' two"
wait_for 30 test -s "$work/two.status" || fail "the second mbell did not end"
[[ "$(cat "$work/two.status")" == 1 ]] || fail "the second mbell ended with $(cat "$work/two.status"), not 1"
[[ "$(cat "$work/two.err")" == "mbell: another mbell is running on $inst" ]] ||
    fail "the second mbell said: $(cat "$work/two.err")"
[[ "$(snapshot)" == "$before" ]] || fail "the second mbell changed the install directory"

# The first one is unharmed: slot A dismissed and deleted for good.
tm send-keys -t mb a d y
wait_for 10 bash -c '! tmux -S "$0/tmux.sock" capture-pane -p -t mb | grep -qF First.' "$work" ||
    fail "the first mbell did not delete its message"
shows 'Second' || fail "the first mbell lost the second message"
tm send-keys -t mb Escape
wait_for 10 test -s "$work/one.status" || fail "the first mbell did not end"
[[ "$(cat "$work/one.status")" == 0 ]] || fail "the first mbell ended with $(cat "$work/one.status")"
[[ ! -s "$work/one.err" ]] || fail "the first mbell wrote to stderr: $(cat "$work/one.err")"
[[ "$(head -c 9 "$inst/mess-of-.d8a" | tail -c 1 | od -An -tu1 | tr -d ' ')" == 0 ]] ||
    fail "record 0 was not freed"

# Free again: the next mbell starts.
tm kill-window -t two
tm respawn-pane -k -t mb "bash '$work/run.sh' three"
wait_for 30 shows 'Second' || fail "mbell did not start again once the first had ended"
tm send-keys -t mb Escape
wait_for 10 test -s "$work/three.status" || fail "the third mbell did not end"
[[ "$(cat "$work/three.status")" == 0 ]] || fail "the third mbell ended with $(cat "$work/three.status")"
echo "PASS"
