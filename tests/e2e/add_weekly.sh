#!/usr/bin/env bash
# End to end in a real terminal: start mbell in tmux on a fresh install
# directory with today pinned, add a weekly message for today through the
# add screen (M, W, the weekday letter of today, no reminders, a text) and
# see it on the main screen with its date.
# Usage: add_weekly.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mbw

# The install directory: an empty database and a settings record (no
# messages, saying 6, last start 12-15-1993, sayings on).
inst="$work/inst"
e2e_install "$inst"
: >"$inst/mess-of-.d8a"
printf '\x00\x00\x00\x00\x00\x00\x06\x00\x96\x00\x00\xE4\x7E\x15\x01' >"$inst/stat.inf"

start_mbell "$inst" 1993-12-15
adding_weekly() { line_shows 2 "Adding weekly"; }

wait_for 30 line_shows 24 "Wednesday 12-15-1993" || fail "the main screen did not appear"
keys M
wait_for 30 line_shows 2 "Wednesday 12-15-1993" || fail "the add screen's header did not appear"
keys W
wait_for 30 line_shows 2 "Adding weekly message." || fail "W did not start a weekly message"
keys -l W
keys Enter  # the Wednesday of today
wait_for 30 line_shows 21 "How many times do you want to be reminded" || fail "no question for the reminders"
keys Enter  # no reminders
wait_for 30 line_shows 21 "Enter message to be stored." || fail "no question for the text"
wait_for 30 line_shows 23 "12-15" || fail "the date column does not show 12-15"
keys -l "Team meeting"
keys Enter
wait_for 30 eval '! adding_weekly' || fail "the add screen was not drawn afresh"
keys Escape
wait_for 30 shows "Team meeting" || fail "the message is not on the main screen"
wait_for 30 line_shows 6 "12-15" || fail "slot A does not show 12-15"
wait_for 30 line_shows 6 "Team meeting" || fail "slot A does not show the text"
wait_for 30 line_shows 7 "Wed93" || fail "slot A does not show Wed93"
wait_for 30 line_shows 24 "Wednesday 12-15-1993" || fail "today's date is not shown"
keys Escape
wait_for 30 mbell_ended || fail "mbell did not end on Esc"
[[ "$(mbell_status)" == 0 ]] || fail "mbell ended with exit code $(mbell_status)"

size=$(stat -c %s "$inst/mess-of-.d8a")
[[ "$size" -eq 133 ]] || fail "mess-of-.d8a holds $size bytes, not one record"
# ordinal 255 and weekday 3 (a Wednesday given without n), target 12-15-1993,
# kind 5, no reminders.
head=$(od -An -tx1 -N12 "$inst/mess-of-.d8a" | tr -d ' \n')
[[ "$head" == "ff03960000e47e1505000000" ]] || fail "the record begins $head"
echo "add weekly: passed"
