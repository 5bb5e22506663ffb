#!/usr/bin/env bash
# The screen in windows of other sizes, in tmux. At 80 x 24 every screen,
# help page and prompt box is the 80 x 25 one less a row of frame lines (the bottom row; on
# the edit screen, whose bottom row holds the day counter, the top row), cell
# for cell in character and colour; text typed into a field stays through
# resizes between 24 and 25 rows. In larger windows the whole 80 x 25 screen
# lies in the middle, the rest blank on black, placed again at each resize;
# back at 80 x 25 the screen is as before, cell for cell.
# Usage: screen_in_other_windows.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux missing)
set -euo pipefail
build="$1"
src="$2"
today=1993-12-15

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_require python3
e2e_begin mbw

inst="$work/inst"
e2e_install "$inst"
# Eight non-dated messages (the down arrow blinks) and an appointment today
# (its dismissal asks in a box); the sayings on, so row 4 holds the saying.
python3_e2e - "$inst" "$today" <<'PY' || fail "the data files could not be written"
import os, sys
from mbfiles import day_number, message, settings

inst, today = sys.argv[1], sys.argv[2]
jdn = day_number(today)
with open(os.path.join(inst, "mess-of-.d8a"), "wb") as f:
    f.write(message(2, jdn, "Dentist at ten"))
    for n in range(8):
        f.write(message(1, 0, "Non-dated message %d" % n))
with open(os.path.join(inst, "stat.inf"), "wb") as f:
    f.write(settings(8, 1, 0, 6, jdn, sayings_on=1))
PY
cp "$inst/mess-of-.d8a" "$work/before.d8a"

# The cells of a capture (tmux capture-pane -e -N): character, colours and
# attributes. `grid.py same REF NOW DROPPED` holds when NOW is REF less its
# row DROPPED (0: none); `grid.py centred REF NOW` when NOW holds REF in its
# middle and blanks on black around it. Blanks compare by their background
# alone: their foreground does not show.
cat >"$work/grid.py" <<'PY'
import re, sys

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def cells(path):
    fg, bg, flags = None, None, frozenset()
    rows = []
    for line in open(path, encoding="utf-8").read().split("\n"):
        row = []
        at = 0
        for m in list(SGR.finditer(line)) + [None]:
            end = m.start() if m else len(line)
            for ch in line[at:end]:
                row.append((ch, fg, bg, flags))
            if not m:
                break
            at = m.end()
            params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))] if m.group(1) else [0]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    fg, bg, flags = None, None, frozenset()
                elif p in (1, 5, 7):
                    flags = flags | {p}
                elif p in (22, 25, 27):
                    flags = flags - {{22: 1, 25: 5, 27: 7}[p]}
                elif 30 <= p <= 37 or 90 <= p <= 97:
                    fg = p
                elif 40 <= p <= 47 or 100 <= p <= 107:
                    bg = p
                elif p in (38, 48) and i + 2 < len(params):
                    if p == 38:
                        fg = "5;%d" % params[i + 2]
                    else:
                        bg = "5;%d" % params[i + 2]
                    i += 2
                elif p == 39:
                    fg = None
                elif p == 49:
                    bg = None
                i += 1
        rows.append(row)
    while rows and not rows[-1]:
        rows.pop()
    return rows


def look(cell):
    ch, fg, bg, flags = cell
    if ch == " ":
        return (" ", bg, 7 in flags)
    return cell


def cell_at(rows, r, c):
    if r < len(rows) and c < len(rows[r]):
        return rows[r][c]
    return None  # left out of the capture: a blank that was never written


def compare(ref, now, top, left, dropped):
    problems = []
    shown = 0
    for r in range(25):
        if r + 1 == dropped:
            continue
        for c in range(80):
            a, b = cell_at(ref, r, c), cell_at(now, top + shown, left + c)
            if (a is None) != (b is None) or (a and look(a) != look(b)):
                problems.append("row %d column %d: %r, expected %r" % (r + 1, c + 1, b, a))
        shown += 1
    return problems


def main():
    mode, ref, now = sys.argv[1], cells(sys.argv[2]), cells(sys.argv[3])
    if mode == "same":
        problems = compare(ref, now, 0, 0, int(sys.argv[4]))
        rows = 24 if int(sys.argv[4]) else 25
        if len(now) > rows:
            problems.append("%d rows shown, expected %d" % (len(now), rows))
    else:
        rows, cols = int(sys.argv[4]), int(sys.argv[5])
        top, left = (rows - 25) // 2, (cols - 80) // 2
        problems = compare(ref, now, top, left, 0)
        for r, row in enumerate(now):
            for c, cell in enumerate(row):
                inside = top <= r < top + 25 and left <= c < left + 80
                if not inside and (cell[0] != " " or cell[2] != 40):
                    problems.append("margin row %d column %d: %r" % (r + 1, c + 1, cell))
    for p in problems[:10]:
        print(p)
    sys.exit(1 if problems else 0)


main()
PY

size() { tm resize-window -t mb -x "$1" -y "$2"; }
snap() { pane -e -N >"$work/$1"; }
# The pane once it has not changed for a moment, into file NAME.
settled() {
    local name="$1" before
    snap "$name"
    for _ in $(seq 50); do
        sleep 0.2
        before="$(cat "$work/$name")"
        snap "$name"
        [[ -s "$work/$name" && "$before" == "$(cat "$work/$name")" ]] && return 0
    done
    return 1
}
matches() {
    snap now
    python3 "$work/grid.py" "$@" >"$work/problems" 2>&1
}
# `expect_same WHAT REF DROPPED`: the pane becomes REF less row DROPPED.
expect_same() {
    wait_for 10 matches same "$work/$2" "$work/now" "$3" || fail "$1: $(cat "$work/problems")"
}
# `expect_centred WHAT REF ROWS COLS`
expect_centred() {
    wait_for 10 matches centred "$work/$2" "$work/now" "$3" "$4" || fail "$1: $(cat "$work/problems")"
}
# `at_24 WHAT DROPPED`: the screen as it is now at 80 x 25, then at 80 x 24
# less row DROPPED, then at 80 x 25 again as it was.
at_24() {
    size 80 25
    settled ref || fail "$1: the screen did not settle at 80 x 25"
    size 80 24
    expect_same "$1 at 80 x 24" ref "$2"
    size 80 25
    expect_same "$1 back at 80 x 25" ref 0
}

start_mbell "$inst" "$today"
if ! wait_for 30 shows "Non-dated message 4"; then
    mbell_ended && fail "mbell ended at start with exit code $(mbell_status)"
    fail "the main screen did not show"
fi
at_24 "the main screen" 25
shows "Down-3" || fail "the main screen lost its counter row"

# Centred in larger windows, placed again at each resize, and as before
# once back at 80 x 25.
settled main
size 100 30
expect_centred "the main screen at 100 x 30" main 30 100
size 132 43
expect_centred "the main screen at 132 x 43" main 43 132
size 80 25
expect_same "the main screen back from 132 x 43" main 0

# A help page: its frame ends on row 21, so the blank bottom row goes.
keys -l h
wait_for 10 shows "The main screen" || fail "H did not show the help page"
at_24 "a help page" 25
keys Escape
wait_for 10 shows "Esc=Exit." || fail "Esc did not leave the help page"

# The finishing box of the appointment in slot A: N keeps the message.
keys -l a
wait_for 10 shows "E D" || fail "the slot menu did not open"
keys -l d
wait_for 10 shows "Press:" || fail "no finishing box"
at_24 "the finishing box" 25
size 100 30
expect_centred "the finishing box at 100 x 30" ref 30 100
size 80 25
keys -l n
wait_for 10 gone "Press:" || fail "N did not close the finishing box"

# The add screen, the wrong-format box over it, and typing through resizes.
keys -l m
wait_for 10 shows "Add what type of message?" || fail "M did not open the add screen"
at_24 "the add screen" 25
keys -l o
wait_for 10 shows "Enter date:" || fail "O did not ask for a date"
keys -l "X/4"
keys Enter
wait_for 10 shows "the wrong format" || fail "no wrong-format box"
at_24 "the wrong-format box" 25
keys -l q
wait_for 10 gone "the wrong format" || fail "a key did not close the wrong-format box"
keys -l "12-2"
size 80 24
wait_for 10 shows "Enter date:12-2" || fail "the date typed at 25 rows is gone at 24"
keys -l "4-93"
size 80 25
wait_for 10 shows "Enter date:12-24-93" || fail "the date typed at 24 rows is gone at 25"
at_24 "the add screen with a date typed" 25
keys Escape
wait_for 10 gone "Enter date:" || fail "Esc did not leave the date field"

# The edit screen: its top row goes; the kill-all question over it.
keys -l e
wait_for 10 shows "to move date marker" || fail "E did not open the edit screen"
at_24 "the edit screen" 1
shows "this day  1" || fail "the edit screen lost its day counter"
keys -l k
wait_for 10 shows "Are you sure you want to do this?" || fail "K did not ask"
at_24 "the kill-all question" 1
keys -l n
wait_for 10 gone "Are you sure you want to do this?" || fail "N did not answer the kill-all question"

keys Escape
wait_for 10 shows "Add what type of message?" || fail "Esc did not leave the edit screen"
keys Escape
wait_for 10 shows "Esc=Exit." || fail "Esc did not leave the add screen"
keys Escape
wait_for 10 mbell_ended || fail "mbell did not end on Esc"
[[ "$(mbell_status)" == 0 ]] || fail "exit code $(mbell_status)"
cmp -s "$work/before.d8a" "$inst/mess-of-.d8a" || fail "the database changed"

echo "screen in other windows: passed"
