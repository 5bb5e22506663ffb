#!/usr/bin/env bash
# End to end in a real terminal (tmux): a database with due messages, then
# MBELL is started with today pinned; one message has its text edited in
# place (B, E, typing, Enter), a weekly one is dismissed (A, D), Esc leaves.
# A second start shows the result; the file is checked byte by byte.
# Usage: dismiss_and_edit.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux or python3 missing)
set -euo pipefail
build="$1"
src="$2"
today=1993-12-15

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_require python3
e2e_begin mbd

# The data files: mess-of-.d8a (133-byte records) and stat.inf (15 bytes).
inst="$work/inst"
e2e_install "$inst"
python3_e2e - "$inst" "$today" <<'PY' || fail "the data files could not be written"
import os, sys
from mbfiles import day_number, message, settings

inst, today = sys.argv[1], sys.argv[2]
jdn = day_number(today)
with open(os.path.join(inst, "mess-of-.d8a"), "wb") as f:
    f.write(message(5, jdn, "Weekly team meeting", first_advance=2))  # slot A
    f.write(message(1, 0, "Old note"))                                # slot B
with open(os.path.join(inst, "stat.inf"), "wb") as f:
    f.write(settings(1, 0, 1, 6, jdn))
PY
cp "$inst/mess-of-.d8a" "$work/before.d8a"

# Checks the database against what the run should have left.
check_database() {
    python3_e2e - "$work" "$inst" "$today" <<'PY'
import sys
from mbfiles import day_number, real6_value

work, inst, today = sys.argv[1], sys.argv[2], sys.argv[3]
jdn = day_number(today)
before = open(work + "/before.d8a", "rb").read()
after = open(inst + "/mess-of-.d8a", "rb").read()
assert len(after) == len(before) == 266, "the database changed size: %d" % len(after)

weekly, note = after[:133], after[133:]
assert real6_value(weekly[2:8]) == jdn + 7, "weekly target %r, expected %r" % (real6_value(weekly[2:8]), jdn + 7)
assert weekly[9] == 2, "weekly advance %d, expected its first advance 2" % weekly[9]
assert weekly[:2] + weekly[8:9] + weekly[10:] == before[:2] + before[8:9] + before[10:133], "weekly: other bytes changed"
assert note[:12] == before[133:145], "edited record: fields before the text changed"
assert note[12] == 119, "edited text length %d, expected 119" % note[12]
text = note[13:132].decode("cp437")
assert text == "quiz 7 join us".ljust(119), "edited text %r" % text
PY
}

start_mbell "$inst" "$today"
if ! wait_for 30 shows "Old note"; then
    mbell_ended && fail "mbell ended at start with exit code $(mbell_status)"
    fail "the main screen did not show"
fi

# The first screen: both messages, the weekly one in slot A.
shows "Weekly team meeting" || fail "the weekly message is not shown"
shows "12-15" || fail "no date 12-15"
shows "Wed93" || fail "no Wed93"
shows "N/A" || fail "no N/A for the non-dated message"
shows "Wednesday 12-15-1993" || fail "today's date text is missing"

# Edit slot B's text in place.
keys -l "b"
wait_for 30 shows "E D" || fail "the slot menu did not open"
keys -l "e"
sleep 0.3
keys -l "quiz 7 join us"
wait_for 30 shows "quiz 7 join us" || fail "typed text not shown in the slot"
keys Enter
wait_for 30 gone "E D" || fail "the slot menu did not close after Enter"

# Dismiss the weekly message in slot A.
keys -l "a"
wait_for 30 shows "E D" || fail "the slot menu did not open for A"
keys -l "d"
wait_for 30 gone "Weekly team meeting" || fail "the weekly message is still shown after D"
shows "Press:" && fail "a weekly message got the finishing prompt"

keys Escape
wait_for 30 mbell_ended || fail "mbell did not end on Esc"
[[ "$(mbell_status)" == 0 ]] || fail "exit code $(mbell_status)"
check_database || fail "database after editing and dismissing"

# Started again on the same day: only the edited message is due.
start_mbell "$inst" "$today"
wait_for 30 shows "quiz 7 join us" || fail "the edited text is not shown after a restart"
shows "Weekly team meeting" && fail "the dismissed weekly message is due again"
shows "Old note" && fail "the old text is still shown"
keys Escape
wait_for 30 mbell_ended || fail "mbell did not end on Esc after the restart"
[[ "$(mbell_status)" == 0 ]] || fail "exit code $(mbell_status) after the restart"
echo "dismiss and edit: passed"
