#!/usr/bin/env bash
# Peak resident memory of the screen program on a full database (32768
# records): mbell run in tmux (80 x 25) under /usr/bin/time -f %M, opening
# the add screen and the edit screen and leaving. Prints the median of RUNS
# runs in KiB and MiB, beside the aim of 4 MiB.
# Usage: bench/screen_rss.sh MBELL DATA_DIR [RUNS]   (DATA_DIR: help.dat and the sayings)
set -euo pipefail
mbell="$(realpath -- "$1")"
data="$2"
runs="${3:-5}"
src="$(cd "$(dirname "$0")/.." && pwd)"
command -v tmux >/dev/null 2>&1 || { echo "screen peak RSS: skipped (no tmux)"; exit 0; }

work="$(mktemp -d /tmp/mbrss.XXXXXX)"
tm() { tmux -S "$work/tmux.sock" "$@"; }
trap 'tm kill-server >/dev/null 2>&1 || true; rm -rf -- "$work"' EXIT
inst="$work/inst"
mkdir -p "$inst"
cp -- "$mbell" "$inst/mbell"
cp -- "$data/help.dat" "$data/saywhat.dat" "$data/saypnt.dat" "$inst/"
today=1993-12-15
PYTHONPATH="$src/tests/e2e" python3 - "$inst" "$today" <<'PY'
import os, sys
from mbfiles import day_number, message, settings
inst, today = sys.argv[1], sys.argv[2]
jdn = day_number(today)
counts = [0, 0, 0]
with open(os.path.join(inst, "mess-of-.d8a"), "wb") as f:
    for n in range(32768):
        kind = 1 + n % 6
        counts[min(kind, 3) - 1] += 1
        target = 0 if kind == 1 else jdn + n % 200 - 100
        f.write(message(kind, target, "Message number %d of the benchmark database" % n))
with open(os.path.join(inst, "stat.inf"), "wb") as f:
    f.write(settings(counts[0], counts[1], counts[2], 6, jdn, 0))
PY

shows() { tm capture-pane -p -t mb 2>/dev/null | grep -qF -- "$1"; }
wait_for() {
    local i
    for ((i = 0; i < 300; i++)); do
        "$@" && return 0
        sleep 0.02
    done
    echo "screen peak RSS: the screen did not show ${*: -1}" >&2
    exit 1
}

results=()
for ((r = 0; r < runs; r++)); do
    rm -f "$work/rss" "$work/done"
    run="cd '$inst' && MBELL_TODAY=$today MBELL_SOUND=off MBELL_PRINTER=/dev/null LC_ALL=C.UTF-8 TERM=xterm-256color /usr/bin/time -f %M -o '$work/rss' ./mbell 2>/dev/null; touch '$work/done'; exec sleep 600"
    if tm has-session -t mb 2>/dev/null; then
        tm respawn-pane -k -t mb "$run"
    else
        tm -f /dev/null new-session -d -s mb -x 80 -y 25 "$run"
    fi
    wait_for shows "Esc=Exit."
    tm send-keys -t mb -l M
    wait_for shows "Daily sayings are"
    tm send-keys -t mb -l E
    wait_for shows "Edit/Delete/Move/Copy messages."
    tm send-keys -t mb Escape
    wait_for shows "Daily sayings are"
    tm send-keys -t mb Escape
    wait_for shows "Esc=Exit."
    tm send-keys -t mb Escape
    wait_for test -e "$work/done"
    results+=("$(tail -n 1 "$work/rss")")
done
echo "screen program peak RSS of each run (KiB): ${results[*]}"
median="$(printf '%s\n' "${results[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
awk -v k="$median" -v n="$runs" 'BEGIN {
    printf "%-28s %7.2f MiB  %6.2f x aim    (aim: 4 MiB; median of %d runs, %d KiB)\n",
           "screen program peak RSS", k / 1024, k / 4096, n, k }'
