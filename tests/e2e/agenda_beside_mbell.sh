#!/usr/bin/env bash
# The agenda while an interactive mbell holds the same files, in tmux: mbell
# shows its main screen; meanwhile `mbell --list`, `--days`, `--json` and
# `--count`, started elsewhere without a terminal, find the installation by
# the slot, print what is due and change no file. A message dismissed on the
# screen has moved on in the next agenda. The export runs beside it too.
# Usage: agenda_beside_mbell.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mba
command -v python3 >/dev/null 2>&1 || { echo "SKIP: python3 is not installed"; exit 77; }

inst="$work/inst"
bash "$src/scripts/install" --build "$build" "$inst" >/dev/null 2>&1
(cd "$inst" && MBELL_TODAY=1993-12-15 ./mbinst) >/dev/null || fail "mbinst failed"
PYTHONPATH="$src/tests/e2e" python3 - "$inst" <<'PY'
import sys
from mbfiles import day_number, message, settings
inst = sys.argv[1]
today = day_number("1993-12-15")
with open(inst + "/mess-of-.d8a", "wb") as f:
    f.write(message(5, today, "Team meeting".ljust(119)))
    f.write(message(1, 0, "Buy milk".ljust(119)))
with open(inst + "/stat.inf", "wb") as f:
    f.write(settings(1, 0, 1, 6, today, sayings_on=0))
PY

cat >"$work/tmux.conf" <<'CONF'
set -g default-terminal screen-256color
set -g status off
set -g remain-on-exit on
CONF
tm -f "$work/tmux.conf" new-session -d -s mb -x 80 -y 25 \
    "cd '$inst' && LC_ALL=C.UTF-8 MBELL_TODAY=1993-12-15 MBELL_SOUND=off ./mbell 2>'$work/mbell.err'; echo \$? >'$work/mbell.status'"
wait_for 30 shows 'Esc=Exit.' || fail "mbell did not show its main screen"
shows 'Team meeting' || fail "mbell does not list the weekly message"

# The agenda from another directory: no terminal, no TERM, no input.
elsewhere="$work/elsewhere"
mkdir "$elsewhere"
agenda() {
    (cd "$elsewhere" && env -u TERM LC_ALL=C.UTF-8 MBELL_TODAY=1993-12-15 setsid "$inst/mbell" "$@" \
        </dev/null 2>"$work/agenda.err")
}
snapshot() { (cd "$inst" && find . -type f -exec sha256sum -- {} + | sort); }
before="$(snapshot)"

out="$(agenda --list)" || fail "mbell --list failed: $(cat "$work/agenda.err")"
[[ "$out" == "1993-12-15 Wed  Team meeting
                Buy milk" ]] || fail "mbell --list printed: $out"
[[ ! -s "$work/agenda.err" ]] || fail "mbell --list wrote to stderr: $(cat "$work/agenda.err")"
[[ "$(agenda --count)" == 2 ]] || fail "mbell --count printed: $(agenda --count)"
agenda --days 8 --json | python3 -c '
import json, sys
got = [(o["date"], o["text"], o["early"]) for o in json.load(sys.stdin)]
want = [(None, "Buy milk", False), ("1993-12-15", "Team meeting", False), ("1993-12-22", "Team meeting", False)]
assert got == want, got' || fail "mbell --days 8 --json is not what dismissing gives"
[[ "$(snapshot)" == "$before" ]] || fail "the agenda changed the install directory"
pane | grep -qF 'Team meeting' || fail "the interactive mbell lost its screen"

# Dismissed on the screen: the weekly message moves on a week.
tm send-keys -t mb a d
wait_for 10 bash -c '! tmux -S "$0/tmux.sock" capture-pane -p -t mb | grep -qF "Team meeting"' "$work" ||
    fail "mbell did not dismiss the weekly message"
out="$(agenda --list)" || fail "mbell --list failed after the dismissal"
[[ "$out" == "                Buy milk" ]] || fail "after the dismissal mbell --list printed: $out"
out="$(agenda --days 8)"
[[ "$out" == "                Buy milk
1993-12-22 Wed  Team meeting" ]] || fail "after the dismissal mbell --days 8 printed: $out"

# The export beside it: it takes no install lock, gives each message a UID
# and keeps it, so that the next export has the same ones.
agenda --export "$work/one.ics" || fail "mbell --export beside mbell failed: $(cat "$work/agenda.err")"
agenda --export "$work/two.ics" || fail "the second mbell --export failed: $(cat "$work/agenda.err")"
grep -qF 'SUMMARY:Team meeting' "$work/one.ics" || fail "the export lacks the weekly message"
[[ "$(grep -c '^UID:' "$work/one.ics")" == 2 ]] || fail "the export does not hold two UIDs"
[[ "$(grep '^UID:' "$work/one.ics")" == "$(grep '^UID:' "$work/two.ics")" ]] ||
    fail "the second export gave other UIDs"
[[ "$(wc -l <"$inst/mess-of-.uid")" == 2 ]] || fail "mess-of-.uid does not keep the two UIDs"
pane | grep -qF 'Buy milk' || fail "the interactive mbell lost its screen beside the export"

tm send-keys -t mb Escape
wait_for 10 test -s "$work/mbell.status" || fail "mbell did not end"
[[ "$(cat "$work/mbell.status")" == 0 ]] || fail "mbell ended with $(cat "$work/mbell.status")"
[[ ! -s "$work/mbell.err" ]] || fail "mbell wrote to stderr: $(cat "$work/mbell.err")"
[[ -z "$(ls -A "$elsewhere")" ]] || fail "the agenda left files in its directory: $(ls -A "$elsewhere")"
echo "PASS"
