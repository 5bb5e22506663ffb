#!/usr/bin/env bash
# End to end in a real terminal (tmux): a one-time message due today, then
# MBELL with today pinned: M (add screen), E (edit screen, today marked,
# the message shown), M (move mode), ten days on with the Right arrow,
# Enter; the edit screen shows it on the 20th. Back on the main screen it is
# no longer due; the database holds it on the 20th, its reminders started
# over and every other byte as it was.
# Usage: edit_move.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux or python3 missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_require python3
e2e_begin mbm

# The install directory: the message (3 reminders within 9 days, one of
# them given) and stat.inf with today's saying chosen.
inst="$work/inst"
e2e_install "$inst"
python3_e2e - "$inst" <<'PY' || fail "the data files could not be written"
import os, sys
from mbfiles import day_number, message, settings

inst = sys.argv[1]
today = day_number("1993-12-10")
with open(os.path.join(inst, "mess-of-.d8a"), "wb") as f:
    f.write(message(2, today, "Dentist appointment", advance=6, step=3, first_advance=9))
with open(os.path.join(inst, "stat.inf"), "wb") as f:
    f.write(settings(0, 1, 0, 6, today))
PY
cp "$inst/mess-of-.d8a" "$work/before.d8a"

start_mbell "$inst" 1993-12-10

wait_for 30 shows "Dentist appointment" || fail "the main screen did not show the message"
keys -l M
wait_for 10 shows "Daily sayings are" || fail "the add screen did not open"
keys -l E
wait_for 10 shows "Edit/Delete/Move/Copy messages." || fail "the edit screen did not open"
wait_for 10 line_shows 5 "December-93" || fail "the edit screen does not show December 1993"
wait_for 10 line_shows 23 "12-10" || fail "today's message is not shown"
line_shows 23 "Dentist appointment" || fail "the message text is not shown"

keys -l M
sleep 0.5
for _ in 1 2 3 4 5 6 7 8 9 10; do keys Right; done
sleep 0.5
keys Enter
wait_for 10 line_shows 23 "12-20" || fail "the message was not shown on the 20th after the move"
line_shows 23 "Dentist appointment" || fail "the moved message's text is not shown"

keys Escape
wait_for 10 shows "Daily sayings are" || fail "Esc did not return to the add screen"
sleep 0.3
keys Escape
wait_for 10 shows "Esc=Exit." || fail "Esc did not return to the main screen"
sleep 0.3
shows "Dentist appointment" && fail "the moved message is still due today"
keys Escape
wait_for 10 mbell_ended || fail "mbell did not end on Esc"
[[ "$(mbell_status)" == 0 ]] || fail "mbell ended with exit code $(mbell_status)"

python3 - "$work" "$inst" <<'PY' || fail "the database after the move"
import sys
work, inst = sys.argv[1], sys.argv[2]
before = open(work + "/before.d8a", "rb").read()
after = open(inst + "/mess-of-.d8a", "rb").read()
assert len(after) == 133, "the database holds %d bytes" % len(after)
# 12-20-1993 is day number 2449342: the target's 6-byte real.
assert after[2:8] == bytes.fromhex("960000f87e15"), "target bytes %s" % after[2:8].hex()
assert after[9] == after[11] == 9, "advance %d, first advance %d" % (after[9], after[11])
assert after[:2] + after[8:9] + after[10:] == before[:2] + before[8:9] + before[10:], "other bytes changed"
PY
echo "edit move: passed"
