#!/usr/bin/env bash
# End to end with real parts: a Radicale server of the test's own on
# 127.0.0.1, two installations A and B, each with a vdir that vdirsyncer
# syncs with the server's calendar, and `mbell --sync` between each database
# and its vdir. What one machine does reaches the other: a message added,
# a weekly dismissed (in mbell's own screen, in tmux), a text edited, a
# message finished; a text edited on both keeps both.
# Usage: sync_caldav.sh BUILD_DIR SOURCE_DIR. Exit 77 (skipped) without
# radicale, vdirsyncer, tmux or python3.
set -u

build=${1:?build dir}
src=${2:?source dir}
mbell="$(cd "$build" 2>/dev/null && pwd)/mbell"
today=1993-12-15 # a Wednesday
[ -x "$mbell" ] || { echo "FAIL: no mbell in $build"; exit 1; }

# shellcheck source=tests/e2e/common.bash
source "$src/tests/e2e/common.bash"
# shellcheck source=tests/e2e/caldav.bash
source "$src/tests/e2e/caldav.bash"
# shellcheck source=tests/e2e/sync.bash
source "$src/tests/e2e/sync.bash"

e2e_begin mbell-sync
trap 'caldav_end; e2e_cleanup' EXIT
caldav_begin

make_installation A
make_installation B
jdn() { python3 -c "import datetime, sys; print(datetime.date.fromisoformat(sys.argv[1]).toordinal() + 1721425)" "$1"; }
wed=$(jdn 1993-12-15)
next_wed=$(jdn 1993-12-22)
dentist=$(jdn 1993-12-20)

# --- added on A appears on B ---------------------------------------------
add_message A 5 1993-12-15 3 "Team meeting"
add_message A 1 - 255 "Water the plants"
add_message A 2 1993-12-20 255 "Dentist"
round A
ls "$work/A/vdir"/*.ics >/dev/null 2>&1 || fail "A's vdir holds no files"
[ "$(ls "$work/A/vdir"/*.ics | wc -l)" = 3 ] || fail "A's vdir does not hold 3 files"
round B
has_message B "5 $wed 0 Team meeting" || fail "the weekly of A is not on B: $(messages B)"
has_message B "1 0 0 Water the plants" || fail "the note of A is not on B: $(messages B)"
has_message B "2 $dentist 0 Dentist" || fail "the appointment of A is not on B: $(messages B)"
grep -q "3 added" "$work/B/sync.out" || fail "B's report: $(cat "$work/B/sync.out")"

# --- mbell without arguments never syncs, nor lets a sync run beside it; a
# weekly dismissed on B moves on A
before=$(ls -l --time-style=full-iso "$work/B/vdir"; cat "$work/B/inst/mess-of-.syn")
start_mbell B
wait_for 30 shows "Team meeting" || fail "B's main screen does not show the weekly"
# The sync keeps off a database that the screen has open.
mb_sync B && fail "mbell --sync ran beside an interactive mbell"
grep -qF "mbell: another mbell is using" "$work/B/sync.out" || fail "no refusal: $(cat "$work/B/sync.out")"
slot=$(slot_of "Team meeting")
[ -n "$slot" ] || fail "no slot letter for the weekly"
tm send-keys -t mb -l "$slot"
wait_for 10 shows "E D" || fail "the slot menu did not open"
tm send-keys -t mb -l d
wait_for 10 hides "Team meeting" || fail "the weekly is still shown after D"
tm send-keys -t mb Escape
wait_for 10 ended || fail "mbell did not end"
[ "$(cat "$work/rc")" = 0 ] || fail "mbell ended with $(cat "$work/rc")"
[ "$before" = "$(ls -l --time-style=full-iso "$work/B/vdir"; cat "$work/B/inst/mess-of-.syn")" ] \
    || fail "mbell without arguments changed the vdir or the sync state"
has_message B "5 $next_wed 0 Team meeting" || fail "the dismissal did not move the weekly on B: $(messages B)"
round B
round A
has_message A "5 $next_wed 0 Team meeting" || fail "the weekly dismissed on B did not move on A: $(messages A)"
grep -q "1 changed" "$work/A/sync.out" || fail "A's report: $(cat "$work/A/sync.out")"

# --- a text edited on A changes on B -------------------------------------
screen_edit A "Water the plants" "Water the plants and the garden"
has_message A "1 0 0 Water the plants and the garden" || fail "the edit did not reach A's database: $(messages A)"
round A
round B
has_message B "1 0 0 Water the plants and the garden" || fail "the text edited on A did not change on B: $(messages B)"
count_text B 1 "Water the plants" || fail "B holds the note more than once: $(messages B)"

# --- deleted on B is gone on A -------------------------------------------
open_slot_menu B "Water the plants and the garden"
tm send-keys -t mb -l d
wait_for 10 shows "Press:" || fail "no finishing prompt"
tm send-keys -t mb -l y
wait_for 10 hides "Water the plants" || fail "the note is still shown after D, Y"
close_mbell B
round B
round A
messages A | grep -qF "Water the plants" && fail "the note finished on B is still on A: $(messages A)"
grep -q "1 finished" "$work/A/sync.out" || fail "A's report: $(cat "$work/A/sync.out")"

# --- edited on both sides keeps both -------------------------------------
edit_text() {
    python3 - "$work/$1/inst/mess-of-.d8a" "$2" "$3" <<'PY'
import sys
path, old, new = sys.argv[1:]
data = bytearray(open(path, "rb").read())
for i in range(0, len(data), 133):
    r = data[i:i + 133]
    if r[8] and r[13:13 + r[12]].decode("cp437").rstrip() == old:
        t = new.encode("cp437").ljust(119, b" ")
        data[i + 12] = len(t)
        data[i + 13:i + 13 + len(t)] = t
        break
else:
    sys.exit("no message " + old)
open(path, "wb").write(data)
PY
}
edit_text A "Dentist" "Dentist at 9" || fail "edit on A"
edit_text B "Dentist" "Dentist at 10" || fail "edit on B"
round A
round B
grep -q "^conflict: " "$work/B/sync.out" || fail "B reported no conflict: $(cat "$work/B/sync.out")"
round A
for n in A B; do
    count_text "$n" 1 "Dentist at 9" || fail "$n does not hold A's version once: $(messages "$n")"
    count_text "$n" 1 "Dentist at 10" || fail "$n does not hold B's version once: $(messages "$n")"
done

# --- in the end both installations, their vdirs and the server agree ------
settle_all
for n in A B; do
    files=$(ls "$work/$n/vdir"/*.ics | wc -l)
    [ "$files" = "$(messages "$n" | wc -l)" ] || fail "$n: $files files for $(messages "$n" | wc -l) messages"
    # Nothing left to do, and --verbose tells so.
    (cd "$work/$n/inst" && MBELL_TODAY=$today "$mbell" --sync ../vdir -v) >"$work/$n/sync.out" 2>&1 || fail "$n: -v"
    grep -q "0 written, 0 removed in the folder; 0 added, 0 changed, 0 finished" "$work/$n/sync.out" \
        || fail "$n: --verbose printed no summary: $(cat "$work/$n/sync.out")"
done
echo "PASS"
