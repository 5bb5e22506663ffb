#!/usr/bin/env bash
# mbell started in the less usual ways, in tmux: keys from a pipe and killed
# from outside (the terminal's modes come back although stdin is not the
# terminal), no stdin at all, the screen redirected into a file and a
# terminal that cannot move its cursor (both refused with a plain message,
# nothing drawn, nothing created where the database is missing), and a mouse click from a terminal left in mouse mode (not
# read as keys).
# Usage: terminal_odd_ways_in.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mbo

inst="$work/inst"
e2e_install "$inst"
for n in 1 2 3; do nondated_record "$n"; done >"$inst/mess-of-.d8a"
settings_sayings_off "$inst/stat.inf"

cat >"$work/tmux.conf" <<'CONF'
set -g default-terminal screen-256color
set -g status off
set -g remain-on-exit on
CONF
# The pane runs one way of starting mbell (the lines of $work/way.sh, which
# start it with `mbell` and may redirect it) between two readings of the
# terminal's modes. The shell is not interactive, so it restores nothing itself.
cat >"$work/pane.sh" <<SH
printf '\e[H\e[2J'
cd '$inst'
mbell() { LC_ALL=C.UTF-8 MBELL_TODAY=1993-12-15 MBELL_SOUND=off MBELL_PRINTER='$work/printer.out' sh -c 'echo \$\$ >"\$0"; exec "\$1"' '$work/pid' ./mbell; }
stty -g >'$work/modes.before'
source '$work/way.sh'
echo \$? >'$work/status'
stty -g >'$work/modes.after'
SH

start() {
    rm -f "$work/status" "$work/modes.after" "$work/pid" "$work/out" "$work/err"
    printf '%s\n' "$1" >"$work/way.sh"
    # One server for all: the pane is started again, never the server, which
    # could still be going away when a new one is asked for.
    if tm has-session -t mb 2>/dev/null; then
        tm respawn-pane -k -t mb "bash '$work/pane.sh'"
    else
        tm -f "$work/tmux.conf" new-session -d -s mb -x 80 -y 25 "bash '$work/pane.sh'"
    fi
}
ended() { [[ -s "$work/status" && -e "$work/modes.after" ]]; }
status() { cat "$work/status"; }
modes_kept() { cmp -s "$work/modes.before" "$work/modes.after"; }

# Keys from a pipe, and a SIGTERM: curses had put the terminal (stdout) into
# raw mode, and the terminal is what must come back.
start 'mbell < <(sleep 60)'
wait_for 30 shows 'Esc=Exit.' || fail "the main screen did not appear with keys from a pipe"
kill -TERM "$(cat "$work/pid")"
wait_for 10 ended || fail "SIGTERM did not end mbell"
[[ "$(status)" == 143 ]] || fail "SIGTERM ended mbell with exit code $(status)"
modes_kept || fail "the terminal's modes were not restored after SIGTERM with keys from a pipe"
shows 'Esc=Exit.' && fail "the full screen was left on the terminal after SIGTERM"

# No stdin at all: it must not be taken by a file mbell opens later (the
# resize pipe, read as keys, would wait for ever); it is an empty input, which
# ends mbell as Esc does.
start 'mbell <&-'
wait_for 30 ended || fail "mbell with stdin closed did not end"
[[ "$(status)" == 0 ]] || fail "mbell with stdin closed ended with exit code $(status)"
modes_kept || fail "the terminal's modes were not restored with stdin closed"

# The screen redirected into a file: refused before anything is drawn.
start "mbell >'$work/out' 2>'$work/err'"
wait_for 30 ended || fail "mbell with its screen in a file did not end"
[[ "$(status)" == 1 ]] || fail "mbell with its screen in a file ended with exit code $(status)"
grep -qF 'mbell: the full screen needs a terminal, and standard output is not one' "$work/err" ||
    fail "no message for a screen in a file: $(cat "$work/err")"
if grep -q $'\e' "$work/out"; then fail "escape sequences were written into the file"; fi
modes_kept || fail "the terminal's modes changed with the screen in a file"

# The same where there is no database yet: refused before the question
# whether to make one, so that a key typed then creates nothing.
mkdir "$work/empty"
cp "$build/mbell" "$work/empty/mbell"  # its slot as built: it names no directory
start "cd '$work/empty' && mbell >'$work/out' 2>'$work/err'"
sleep 0.5
tm send-keys -t mb y
wait_for 30 ended || fail "mbell without a database, its screen in a file, did not end"
[[ "$(status)" == 1 ]] || fail "mbell without a database, its screen in a file, ended with exit code $(status)"
grep -qF 'mbell: the full screen needs a terminal, and standard output is not one' "$work/err" ||
    fail "no message for a screen in a file without a database: $(cat "$work/err")"
[[ ! -s "$work/out" ]] || fail "mbell wrote into the file: $(cat "$work/out")"
[[ "$(ls "$work/empty")" == mbell ]] || fail "mbell created files with its screen in a file: $(ls "$work/empty")"

# A terminal without cursor addressing: refused the same way.
start "TERM=dumb mbell 2>'$work/err'"
wait_for 30 ended || fail "mbell on a dumb terminal did not end"
[[ "$(status)" == 1 ]] || fail "mbell on a dumb terminal ended with exit code $(status)"
grep -qF 'mbell: cannot use the terminal "dumb" for the full screen' "$work/err" ||
    fail "no message for a dumb terminal: $(cat "$work/err")"
shows 'Esc=Exit.' && fail "the full screen was drawn on a dumb terminal"
modes_kept || fail "the terminal's modes changed on a dumb terminal"

# A click at column 56, row 1 of a terminal in X10 mouse mode: Esc [ M, then
# space, X and !. Read as keys, the X would end mbell.
start 'mbell'
wait_for 30 shows 'Esc=Exit.' || fail "the main screen did not appear"
tm send-keys -t mb -H 1b 5b 4d 20 58 21
sleep 0.5
ended && fail "a mouse click ended mbell"
tm send-keys -t mb Escape
wait_for 10 ended || fail "Esc did not end mbell after the click"
[[ "$(status)" == 0 ]] || fail "mbell ended with exit code $(status) after the click"
modes_kept || fail "the terminal's modes were not restored"

echo "terminal odd ways in: passed"
