#!/usr/bin/env bash
# End to end in a real terminal (tmux): a database with due messages, then
# MBELL is started with today pinned; one message has its text edited in
# place (B, E, typing, Enter), a weekly one is dismissed (A, D), Esc leaves.
# A second start shows the result; the file is checked byte by byte.
#
# Usage: dismiss_and_edit.sh BUILD_DIR SOURCE_DIR
# Exit 0 passed, 1 failed, 77 skipped (no tmux or python3).
set -u

build=${1:?build dir}
src=${2:?source dir}
mbell="$(cd "$build" 2>/dev/null && pwd)/mbell"
today=1993-12-15

command -v tmux >/dev/null 2>&1 || { echo "SKIP: tmux is not installed"; exit 77; }
command -v python3 >/dev/null 2>&1 || { echo "SKIP: python3 is not installed"; exit 77; }
[ -x "$mbell" ] || { echo "FAIL: no mbell in $build"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/mbell-e2e-XXXXXX")
sock="$work/tmux-0.sock"
starts=0
cleanup() {
    tmux -S "$sock" kill-server >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- screen ---"
    screen
    [ -s "$work/stderr" ] && { echo "--- stderr ---"; cat "$work/stderr"; }
    exit 1
}

# The data files: mess-of-.d8a (133-byte records), stat.inf (15 bytes),
# help.dat (19 pages of 1660 bytes), the sayings files, an empty archive.
python3 - "$work" "$today" "$build" <<'PY' || exit 1
import datetime, math, os, shutil, struct, sys

work, today, build = sys.argv[1], sys.argv[2], sys.argv[3]
d = datetime.date.fromisoformat(today)
jdn = d.toordinal() + 1721425

def real6(v):
    if v == 0:
        return bytes(6)
    sign = 0x80 if v < 0 else 0
    v = abs(v)
    e = math.floor(math.log2(v))
    f = int(round((v / 2.0 ** e - 1.0) * 2 ** 39))
    return bytes([e + 129, f & 0xFF, (f >> 8) & 0xFF, (f >> 16) & 0xFF, (f >> 24) & 0xFF, ((f >> 32) & 0x7F) | sign])

assert real6(2449337) == bytes.fromhex("960000e47e15")

def record(kind, target, text, advance=0, step=0, first_advance=0, ordinal=0, weekday=255):
    t = text.encode("cp437")
    return (bytes([ordinal, weekday]) + real6(target) + bytes([kind, advance, step, first_advance, len(t)])
            + t.ljust(120, b" "))

with open(os.path.join(work, "mess-of-.d8a"), "wb") as f:
    f.write(record(5, jdn, "Weekly team meeting", first_advance=2))  # slot A
    f.write(record(1, 0, "Old note"))                                 # slot B
with open(os.path.join(work, "stat.inf"), "wb") as f:
    f.write(struct.pack("<hhhh", 1, 0, 1, 6) + real6(jdn) + bytes([1]))
with open(os.path.join(work, "help.dat"), "wb") as f:
    f.write(bytes(19 * 1660))
open(os.path.join(work, "archive.txt"), "wb").close()
shipped = os.path.join(build, "data")
if all(os.path.exists(os.path.join(shipped, n)) for n in ("saywhat.dat", "saypnt.dat")):
    for n in ("saywhat.dat", "saypnt.dat"):
        shutil.copy(os.path.join(shipped, n), work)
else:
    # Seven sayings (a new stat.inf points at number 6) and a deck of two.
    with open(os.path.join(work, "saywhat.dat"), "wb") as f:
        for n in range(7):
            f.write(bytes([0]) + bytes(80))
    with open(os.path.join(work, "saypnt.dat"), "wb") as f:
        f.write(struct.pack("<hhh", 2, 5, 6))
PY
cp "$work/mess-of-.d8a" "$work/before.d8a"

screen() { tmux -S "$sock" capture-pane -p -t mb 2>/dev/null; }

# Waits until the screen shows the text (a fixed string), up to $2 seconds.
wait_for() {
    local text=$1 limit=${2:-30} i
    for ((i = 0; i < limit * 10; i++)); do
        screen | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    return 1
}

wait_gone() {
    local text=$1 limit=${2:-30} i
    for ((i = 0; i < limit * 10; i++)); do
        screen | grep -qF -- "$text" || return 0
        sleep 0.1
    done
    return 1
}

# MBELL in a fresh 80 x 25 session; its exit code goes to $work/rc.
start_mbell() {
    rm -f "$work/rc"
    tmux -S "$sock" kill-server >/dev/null 2>&1
    # A fresh socket for each start: the old server may still be going away.
    starts=$((starts + 1))
    sock="$work/tmux-$starts.sock"
    tmux -S "$sock" -f /dev/null new-session -d -s mb -x 80 -y 25 -c "$work" \
        "MBELL_TODAY=$today MBELL_SOUND=off TERM=xterm-256color '$mbell' 2>'$work/stderr'; echo \$? > '$work/rc'; exec sleep 600"
}

wait_exit() {
    local i
    for ((i = 0; i < 300; i++)); do
        [ -s "$work/rc" ] && return 0
        sleep 0.1
    done
    return 1
}

keys() { tmux -S "$sock" send-keys -t mb "$@"; }

# Checks the database against what the run should have left.
check_database() {
    python3 - "$work" "$today" <<'PY'
import datetime, sys
work, today = sys.argv[1], sys.argv[2]
jdn = datetime.date.fromisoformat(today).toordinal() + 1721425
before = open(work + "/before.d8a", "rb").read()
after = open(work + "/mess-of-.d8a", "rb").read()
assert len(after) == len(before) == 266, "the database changed size: %d" % len(after)

def real6(b):
    if b[0] == 0:
        return 0
    f = b[1] | b[2] << 8 | b[3] << 16 | b[4] << 24 | (b[5] & 0x7F) << 32
    v = 2.0 ** (b[0] - 129) * (1 + f / 2 ** 39)
    return -v if b[5] & 0x80 else v

weekly, note = after[:133], after[133:]
assert real6(weekly[2:8]) == jdn + 7, "weekly target %r, expected %r" % (real6(weekly[2:8]), jdn + 7)
assert weekly[9] == 2, "weekly advance %d, expected its first advance 2" % weekly[9]
assert weekly[:2] + weekly[8:9] + weekly[10:] == before[:2] + before[8:9] + before[10:133], "weekly: other bytes changed"
assert note[:12] == before[133:145], "edited record: fields before the text changed"
assert note[12] == 119, "edited text length %d, expected 119" % note[12]
text = note[13:132].decode("cp437")
assert text == "quiz 7 join us".ljust(119), "edited text %r" % text
PY
}

start_mbell
if ! wait_for "Old note" 30; then
    [ -s "$work/rc" ] && fail "mbell ended at start with exit code $(cat "$work/rc")"
    fail "the main screen did not show"
fi

# The first screen: both messages, the weekly one in slot A.
screen | grep -qF "Weekly team meeting" || fail "the weekly message is not shown"
screen | grep -qF "12-15" || fail "no date 12-15"
screen | grep -qF "Wed93" || fail "no Wed93"
screen | grep -qF "N/A" || fail "no N/A for the non-dated message"
screen | grep -qF "Wednesday 12-15-1993" || fail "today's date text is missing"

# Edit slot B's text in place.
keys -l "b"
wait_for "E D" || fail "the slot menu did not open"
keys -l "e"
sleep 0.3
keys -l "quiz 7 join us"
wait_for "quiz 7 join us" || fail "typed text not shown in the slot"
keys Enter
wait_gone "E D" || fail "the slot menu did not close after Enter"

# Dismiss the weekly message in slot A.
keys -l "a"
wait_for "E D" || fail "the slot menu did not open for A"
keys -l "d"
wait_gone "Weekly team meeting" || fail "the weekly message is still shown after D"
screen | grep -qF "Press:" && fail "a weekly message got the finishing prompt"

keys Escape
wait_exit || fail "mbell did not end on Esc"
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc")"
check_database || fail "database after editing and dismissing"

# Started again on the same day: only the edited message is due.
start_mbell
wait_for "quiz 7 join us" 30 || fail "the edited text is not shown after a restart"
screen | grep -qF "Weekly team meeting" && fail "the dismissed weekly message is due again"
screen | grep -qF "Old note" && fail "the old text is still shown"
keys Escape
wait_exit || fail "mbell did not end on Esc after the restart"
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc") after the restart"
echo "PASS"
exit 0
