#!/usr/bin/env bash
# The real terminal in tmux (a 256-colour terminal of its own): the PC colours
# of the main screen, the notice of a window smaller than 80 x 24 and the way
# on from it (a resize, or Esc to leave), keys typed ahead of X discarded, a
# run-time error in full-screen mode, the terminal's modes as they were
# before mbell started, and a clean screen left on a terminal without an
# alternate screen (the Linux console).
# Usage: terminal_looks_and_leaves.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mbt

# An install directory of eight non-dated messages: more than the six slots,
# so the down arrow blinks.
inst="$work/inst"
e2e_install "$inst"
for n in 1 2 3 4 5 6 7 8; do nondated_record "$n"; done >"$inst/mess-of-.d8a"
settings_sayings_off "$inst/stat.inf"

cat >"$work/tmux.conf" <<'CONF'
set -g default-terminal screen-256color
set -g status off
set -g remain-on-exit on
CONF
# The pane runs mbell between two readings of the terminal's modes; then it
# reads one line, which holds whatever reached the shell of what was typed.
# The file term, when there is one, names the terminal mbell is told it has.
cat >"$work/pane.sh" <<SH
printf '\e[H\e[2J'
cd '$inst'
if [[ -s '$work/term' ]]; then export TERM="\$(cat '$work/term')"; fi
stty -g >'$work/modes.before'
LC_ALL=C.UTF-8 MBELL_TODAY=1993-12-15 MBELL_SOUND=off MBELL_PRINTER='$work/printer.out' ./mbell
echo \$? >'$work/status'
stty -g >'$work/modes.after'
read -r -t 2 line || true
printf '%s' "\$line" >'$work/typed'
SH

# One server for all: the pane is started again, never the server, which
# could still be going away when a new one is asked for.
start() {
    rm -f "$work/status" "$work/typed"
    if tm has-session -t mb 2>/dev/null; then
        tm resize-window -t mb -x "$1" -y "$2"
        tm respawn-pane -k -t mb "bash '$work/pane.sh'"
    else
        tm -f "$work/tmux.conf" new-session -d -s mb -x "$1" -y "$2" "bash '$work/pane.sh'"
    fi
}
ended() { [[ -s "$work/status" ]]; }
finished() { [[ -e "$work/typed" ]]; }

# Colours: frames brown (ANSI 3), key letters bright yellow (93), the legend
# white (97), today's date light green (92), and the down arrow, with more to
# see, blinking light red (5; 91).
start 80 25
wait_for 30 shows 'Esc=Exit.' || fail "the main screen did not appear"
wait_for 10 shows 'Down-2' || fail "the main screen did not show its counters"
row() { pane -e | sed -n "${1}p"; }
row 2 | grep -qF $'\e[33m\xe2\x95\x91' || fail "the legend's frame is not brown"
row 2 | grep -qF $'\e[93mEscMPH' || fail "the key letters are not bright yellow"
row 2 | grep -qF $'\e[97mEsc=Exit.' || fail "the legend is not white"
row 24 | grep -qF $'\e[92mWednesday 12-15-1993' || fail "today's date is not light green"
row 24 | grep -qE $'\e\\[5m(\e\\[[0-9;]*m)*\e\\[91m\xe2\x86\x93' || fail "the down arrow does not blink in light red"

# Too small: a notice; grown again: the main screen; Esc on the notice leaves.
tm resize-window -t mb -x 80 -y 23
wait_for 10 shows 'Mindbell needs a window of 80 x 24.' || fail "no notice in an 80 x 23 window"
shows 'This one is 80 x 23.' || fail "the notice does not say the window's size"
tm send-keys -t mb M
sleep 0.5
tm resize-window -t mb -x 80 -y 25
wait_for 10 shows 'Esc=Exit.' || fail "the main screen did not come back at 80 x 25"
shows 'Add what type' && fail "a key typed under the notice was acted on"
tm resize-window -t mb -x 60 -y 20
wait_for 10 shows 'This one is 60 x 20.' || fail "no notice in a 60 x 20 window"
tm send-keys -t mb Escape
wait_for 10 ended || fail "Esc on the notice did not end mbell"
[[ "$(cat "$work/status")" == 0 ]] || fail "mbell left the notice with exit code $(cat "$work/status")"
wait_for 10 finished || fail "the pane did not finish"
cmp -s "$work/modes.before" "$work/modes.after" || fail "the terminal's modes were not restored after the notice"

# Keys typed ahead of X are discarded at shut-down, and the modes come back.
start 80 25
wait_for 30 shows 'Esc=Exit.' || fail "the main screen did not appear again"
tm send-keys -t mb 'Xecho typed ahead' Enter
wait_for 10 ended || fail "X did not end mbell"
[[ "$(cat "$work/status")" == 0 ]] || fail "mbell ended with exit code $(cat "$work/status")"
wait_for 10 finished || fail "the pane did not finish"
[[ ! -s "$work/typed" ]] || fail "keys typed ahead reached the shell: $(cat "$work/typed")"
cmp -s "$work/modes.before" "$work/modes.after" || fail "the terminal's modes were not restored"

# A run-time error in full-screen mode: the terminal comes back, then the
# error's line and exit code.
start 80 25
wait_for 30 shows 'Esc=Exit.' || fail "the main screen did not appear a third time"
rm "$inst/mess-of-.d8a"
tm send-keys -t mb M
wait_for 10 shows 'Add what type' || fail "M did not open the add screen"
tm send-keys -t mb Escape  # back to the main screen, whose list is built again
wait_for 10 ended || fail "the missing database did not end mbell"
[[ "$(cat "$work/status")" == 2 ]] || fail "the run-time error ended mbell with exit code $(cat "$work/status")"
shows 'Runtime error 2 at open mess-of-.d8a' || fail "no run-time error line"
shows 'Esc=Exit.' && fail "the full screen was left on the terminal"
wait_for 10 finished || fail "the pane did not finish"
cmp -s "$work/modes.before" "$work/modes.after" || fail "the terminal's modes were not restored after the error"

# The Linux console has no alternate screen to give back what was there
# before: mbell leaves it clean, not its last picture under the prompt.
nondated_record 1 >"$inst/mess-of-.d8a"
echo linux >"$work/term"
start 80 25
wait_for 30 shows 'Esc=Exit.' || fail "the main screen did not appear on the Linux console"
tm send-keys -t mb X
wait_for 10 ended || fail "X did not end mbell on the Linux console"
wait_for 10 finished || fail "the pane did not finish on the Linux console"
shows 'Esc=Exit.' && fail "mbell left its screen on the Linux console"
shows 'Mindbell 1.2' && fail "mbell left its banner on the Linux console"
cmp -s "$work/modes.before" "$work/modes.after" || fail "the terminal's modes were not restored on the Linux console"

echo "terminal looks and leaves: passed"
