# shellcheck shell=bash
# Sourced by the sync scripts after common.bash and caldav.bash (not a test
# itself: ctest runs *.sh). Installations of the test's own ($work/NAME/inst,
# each with its vdir), their messages read and written as the screens store
# them, `mbell --sync` with vdirsyncer around it as a user's timer runs them,
# and mbell's own screen in tmux. Needs $mbell and $today (YYYY-MM-DD).

fail() {
    echo "FAIL: $*" >&2
    local d n
    for d in "$work"/*/inst; do
        n=$(basename "$(dirname "$d")")
        [ -f "$work/$n/sync.log" ] && { echo "--- $n: mbell --sync ---" >&2; cat "$work/$n/sync.log" >&2; }
        [ -f "$work/$n/vdirsyncer.log" ] && { echo "--- $n: vdirsyncer ---" >&2; tail -20 "$work/$n/vdirsyncer.log" >&2; }
    done
    echo "--- pane ---" >&2
    pane >&2
    exit 1
}

# An installation: an empty database, settings, blank help pages, seven
# sayings with their deck and an empty archive.
make_installation() {
    local dir="$work/$1/inst"
    mkdir -p "$dir"
    python3 - "$dir" <<'PY' || exit 1
import struct, sys
d = sys.argv[1]
open(d + "/mess-of-.d8a", "wb").close()
open(d + "/stat.inf", "wb").write(b"\x00\x00\x00\x00\x00\x00\x06\x00\x96\x00\x00\xE4\x7E\x15\x01")
open(d + "/help.dat", "wb").write(bytes(19 * 1660))
open(d + "/archive.txt", "wb").close()
with open(d + "/saywhat.dat", "wb") as f:
    for n in range(7):
        text = ("Saying number %d." % n).encode("ascii")
        f.write(bytes([len(text)]) + bytes((c + 0x5A) % 256 for c in text.ljust(80, b" ")))
open(d + "/saypnt.dat", "wb").write(struct.pack("<8h", 7, *range(7)))
PY
    vds_configure "$1"
}

# The messages of an installation, one line each: kind, target (a day
# number, 0 when none), first_advance and the text.
messages() {
    python3 - "$work/$1/inst/mess-of-.d8a" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
def real6(b):
    if b[0] == 0:
        return 0
    f = b[1] | b[2] << 8 | b[3] << 16 | b[4] << 24 | (b[5] & 0x7F) << 32
    return round(2.0 ** (b[0] - 129) * (1 + f / 2 ** 39))
for i in range(0, len(data), 133):
    r = data[i:i + 133]
    if r[8] == 0:
        continue
    print(r[8], real6(r[2:8]), r[11], r[13:13 + r[12]].decode("cp437").rstrip())
PY
}

# Adds a message to an installation's database as the add screen stores it
# (and counts it in stat.inf): KIND TARGET-ISO|- WEEKDAY TEXT.
add_message() {
    python3 - "$work/$1/inst" "$2" "$3" "$4" "$5" <<'PY'
import datetime, math, struct, sys
d, kind, date, weekday, text = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
def real6(v):
    if v == 0:
        return bytes(6)
    e = math.floor(math.log2(v))
    f = int(round((v / 2.0 ** e - 1.0) * 2 ** 39))
    return bytes([e + 129, f & 0xFF, (f >> 8) & 0xFF, (f >> 16) & 0xFF, (f >> 24) & 0xFF, (f >> 32) & 0x7F])
target = 0 if date == "-" else datetime.date.fromisoformat(date).toordinal() + 1721425
ordinal = 0 if kind in (1, 2) else 255
t = text.encode("cp437").ljust(119, b" ")
with open(d + "/mess-of-.d8a", "ab") as f:
    f.write(bytes([ordinal, weekday]) + real6(target) + bytes([kind, 0, 0, 0, len(t)]) + t + b" ")
s = bytearray(open(d + "/stat.inf", "rb").read())
slot = 0 if kind == 1 else 2 if kind == 2 else 4
struct.pack_into("<h", s, slot, struct.unpack_from("<h", s, slot)[0] + 1)
open(d + "/stat.inf", "wb").write(s)
PY
}

# mbell --sync for the installation NAME (its report kept in sync.log).
mb_sync() {
    (cd "$work/$1/inst" && MBELL_TODAY=$today "$mbell" --sync ../vdir) >"$work/$1/sync.out" 2>&1
    local rc=$?
    cat "$work/$1/sync.out" >>"$work/$1/sync.log"
    return $rc
}

# What a user's timer runs: fetch, sync the database, send.
round() {
    vds "$1" sync || fail "vdirsyncer sync for $1 (before)"
    mb_sync "$1" || fail "mbell --sync for $1: $(cat "$work/$1/sync.out")"
    vds "$1" sync || fail "vdirsyncer sync for $1 (after)"
}

# A and B synced in turn until both hold the same messages; a sync more
# then finds nothing to do and prints nothing.
settle_all() {
    round B
    round A
    [ "$(messages A | sort)" = "$(messages B | sort)" ] || fail "A and B differ: $(messages A) / $(messages B)"
    local n
    for n in A B; do
        mb_sync "$n" || fail "$n: the last sync"
        [ ! -s "$work/$n/sync.out" ] || fail "$n still had work: $(cat "$work/$n/sync.out")"
    done
}

has_message() { messages "$1" | grep -xF -- "$2" >/dev/null; }
count_text() { messages "$1" | grep -cF -- "$3" | grep -qx "$2"; }

# mbell's own screen on installation NAME, in tmux: a server of its own
# for each start (the last one may still be going away).
starts=0
tm() { tmux -S "$work/tmux-$starts.sock" "$@"; }
start_mbell() {
    rm -f "$work/rc"
    tm kill-server >/dev/null 2>&1
    starts=$((starts + 1))
    tm -f /dev/null new-session -d -s mb -x 80 -y 25 -c "$work/$1/inst" \
        "MBELL_TODAY=$today MBELL_SOUND=off TERM=xterm-256color '$mbell' 2>'$work/stderr'; echo \$? > '$work/rc'; exec sleep 600"
}
ended() { [ -s "$work/rc" ]; }
hides() { ! shows "$1"; }
# The slot letter of the main-screen line that shows TEXT.
slot_of() { pane | grep -F -- "$1" | head -1 | sed -n 's/^[^A-F]*\([A-F]\).*/\1/p'; }


# mbell's screen on installation NAME with the slot menu of the due message
# TEXT open; close_mbell ends it.
open_slot_menu() {
    start_mbell "$1"
    wait_for 30 shows "$2" || fail "$1's main screen does not show \"$2\""
    local slot
    slot=$(slot_of "$2")
    [ -n "$slot" ] || fail "no slot letter for \"$2\""
    tm send-keys -t mb -l "$slot"
    wait_for 10 shows "E D" || fail "the slot menu did not open on $1"
}
close_mbell() {
    tm send-keys -t mb Escape
    wait_for 10 ended || fail "mbell did not end on $1"
    [ "$(cat "$work/rc")" = 0 ] || fail "mbell ended with $(cat "$work/rc") on $1"
}

# Dismisses the due message TEXT in installation NAME's screen (D in its
# slot menu).
screen_dismiss() {
    open_slot_menu "$1" "$2"
    tm send-keys -t mb -l d
    wait_for 10 hides "$2" || fail "\"$2\" is still shown after D on $1"
    close_mbell "$1"
}

# Edits the due message TEXT to NEW in installation NAME's screen (E in its
# slot menu).
screen_edit() {
    open_slot_menu "$1" "$2"
    tm send-keys -t mb -l e
    sleep 0.3
    tm send-keys -t mb -l "$3"
    wait_for 10 shows "$3" || fail "the typed text is not shown on $1"
    tm send-keys -t mb Enter
    wait_for 10 hides "E D" || fail "the slot menu did not close on $1"
    close_mbell "$1"
}

# A phone, as another CalDAV client: it PUTs its own items to the server
# and GETs them back, with curl.
phone_put() { # NAME (the item's file on the server) ICS-FILE
    curl -sS -o /dev/null -w '%{http_code}' -u "$caldav_user:$caldav_password" -X PUT \
        -H 'Content-Type: text/calendar; charset=utf-8' --data-binary "@$2" "$(caldav_url mindbell)$1"
}
phone_get() { # NAME: the item's bytes on the server
    curl -sS -f -u "$caldav_user:$caldav_password" "$(caldav_url mindbell)$1"
}
