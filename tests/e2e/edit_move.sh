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

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
command -v python3 >/dev/null 2>&1 || { echo "SKIP: python3 is not installed"; exit 77; }
e2e_begin mbm
mbell="$(cd "$build" && pwd)/mbell"
[[ -x "$mbell" ]] || fail "no mbell in $build"

# The install directory: the message (3 reminders within 9 days, one of
# them given), stat.inf with today's saying chosen, blank help pages, seven
# blank sayings and their deck, an empty archive.
python3 - "$work" <<'PY'
import math, os, struct, sys

work = sys.argv[1]

def real6(v):
    e = math.floor(math.log2(v))
    f = int(round((v / 2.0 ** e - 1.0) * 2 ** 39))
    return bytes([e + 129, f & 0xFF, (f >> 8) & 0xFF, (f >> 16) & 0xFF, (f >> 24) & 0xFF, (f >> 32) & 0x7F])

today = 2449332  # 12-10-1993
text = b"Dentist appointment"
with open(os.path.join(work, "mess-of-.d8a"), "wb") as f:
    f.write(bytes([0, 255]) + real6(today) + bytes([2, 6, 3, 9, len(text)]) + text.ljust(120, b" "))
with open(os.path.join(work, "stat.inf"), "wb") as f:
    f.write(struct.pack("<hhhh", 0, 1, 0, 6) + real6(today) + bytes([1]))
with open(os.path.join(work, "help.dat"), "wb") as f:
    f.write(bytes(19 * 1660))
with open(os.path.join(work, "saywhat.dat"), "wb") as f:
    f.write(bytes(7 * 81))
with open(os.path.join(work, "saypnt.dat"), "wb") as f:
    f.write(struct.pack("<8h", 7, *range(7)))
open(os.path.join(work, "archive.txt"), "wb").close()
PY
cp "$work/mess-of-.d8a" "$work/before.d8a"

tm -f /dev/null new-session -d -s mb -x 80 -y 25 -c "$work" \
    "MBELL_TODAY=1993-12-10 MBELL_SOUND=off LC_ALL=C.UTF-8 TERM=xterm-256color '$mbell' 2>'$work/stderr'; echo \$? >'$work/status'; exec sleep 600"

line_shows() { pane | sed -n "$1p" | grep -qF -- "$2"; }
keys() { tm send-keys -t mb "$@"; }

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
wait_for 10 test -s "$work/status" || fail "mbell did not end on Esc"
[[ "$(cat "$work/status")" == 0 ]] || fail "mbell ended with exit code $(cat "$work/status"): $(cat "$work/stderr")"

python3 - "$work" <<'PY' || fail "the database after the move"
import sys
work = sys.argv[1]
before = open(work + "/before.d8a", "rb").read()
after = open(work + "/mess-of-.d8a", "rb").read()
assert len(after) == 133, "the database holds %d bytes" % len(after)
# 12-20-1993 is day number 2449342: the target's 6-byte real.
assert after[2:8] == bytes.fromhex("960000f87e15"), "target bytes %s" % after[2:8].hex()
assert after[9] == after[11] == 9, "advance %d, first advance %d" % (after[9], after[11])
assert after[:2] + after[8:9] + after[10:] == before[:2] + before[8:9] + before[10:], "other bytes changed"
PY
echo "edit move: passed"
