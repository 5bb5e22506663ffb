#!/usr/bin/env bash
# End to end in a real terminal: start mbell in tmux on a fresh install
# directory with today pinned, add a weekly message for today through the
# add screen (M, W, the weekday letter of today, no reminders, a text) and
# see it on the main screen with its date.
# Usage: add_weekly.sh BUILD_DIR SOURCE_DIR. Exit 77 (skipped) without tmux.
set -u

build_dir=${1:?build dir}
mbell="$(cd "$build_dir" 2>/dev/null && pwd)/mbell"
command -v tmux >/dev/null 2>&1 || { echo "tmux not found: skipped"; exit 77; }
command -v python3 >/dev/null 2>&1 || { echo "python3 not found: skipped"; exit 77; }
[ -x "$mbell" ] || { echo "no mbell in $build_dir"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/mbell-e2e-XXXXXX")
socket="$work/tmux.sock"
cleanup() {
    tmux -S "$socket" kill-server >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

# The install directory: an empty database, a settings record (no messages,
# saying 6, last start 12-15-1993, sayings on), blank help pages, and seven
# sayings with their deck.
: >"$work/mess-of-.d8a"
printf '\x00\x00\x00\x00\x00\x00\x06\x00\x96\x00\x00\xE4\x7E\x15\x01' >"$work/stat.inf"
head -c $((19 * 1660)) /dev/zero >"$work/help.dat"
: >"$work/archive.txt"
python3 - "$work" <<'EOF'
import struct, sys
d = sys.argv[1]
sayings = ["Saying number %d." % n for n in range(7)]
with open(d + "/saywhat.dat", "wb") as f:
    for s in sayings:
        text = s.encode("ascii").ljust(80, b" ")
        f.write(bytes([len(s)]) + bytes((c + 0x5A) % 256 for c in text))
with open(d + "/saypnt.dat", "wb") as f:
    f.write(struct.pack("<%dh" % (len(sayings) + 1), len(sayings), *range(len(sayings))))
EOF

tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 -s e2e \
    "cd '$work' && LANG=C.UTF-8 MBELL_TODAY=1993-12-15 MBELL_SOUND=off MBELL_PRINTER='$work/printer.out' '$mbell'; echo \"mbell ended: \$?\"; sleep 60"

screen_text() { tmux -S "$socket" capture-pane -p -t e2e; }
# Waits until line LINE (1-based, 0 for any) of the screen holds TEXT.
wait_for() {
    local line=$1 text=$2 i
    for i in $(seq 1 300); do
        if [ "$line" -eq 0 ]; then
            screen_text | grep -qF -- "$text" && return 0
        else
            screen_text | sed -n "${line}p" | grep -qF -- "$text" && return 0
        fi
        sleep 0.1
    done
    echo "timed out waiting for \"$text\" (line $line; 0 is any); the screen:"
    screen_text
    exit 1
}
keys() { tmux -S "$socket" send-keys -t e2e "$@"; }

wait_for 24 "Wednesday 12-15-1993"             # the main screen
keys M
wait_for 2 "Wednesday 12-15-1993"              # the add screen's header
keys W
wait_for 2 "Adding weekly message."
keys -l W
keys Enter                                     # the Wednesday of today
wait_for 21 "How many times do you want to be reminded"
keys Enter                                     # no reminders
wait_for 21 "Enter message to be stored."
wait_for 23 "12-15"
keys -l "Team meeting"
keys Enter
for i in $(seq 1 300); do                      # the add screen drawn afresh
    screen_text | sed -n 2p | grep -qF "Adding weekly" || break
    sleep 0.1
done
keys Escape
wait_for 0 "Team meeting"                      # on the main screen, slot A
wait_for 6 "12-15"
wait_for 6 "Team meeting"
wait_for 7 "Wed93"
wait_for 24 "Wednesday 12-15-1993"
keys Escape
wait_for 0 "mbell ended: 0"

size=$(stat -c %s "$work/mess-of-.d8a")
[ "$size" -eq 133 ] || { echo "mess-of-.d8a holds $size bytes, not one record"; exit 1; }
# ordinal 255 and weekday 3 (a Wednesday given without n), target 12-15-1993,
# kind 5, no reminders.
head=$(od -An -tx1 -N12 "$work/mess-of-.d8a" | tr -d ' \n')
[ "$head" = "ff03960000e47e1505000000" ] || { echo "the record begins $head"; exit 1; }
echo "ok"
