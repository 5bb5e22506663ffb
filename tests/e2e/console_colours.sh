#!/usr/bin/env bash
# End to end in a real terminal (tmux): the console lines written before the
# first full screen (here the missing-database dialogue) come out in the
# console text attribute, bright yellow on black, on a colour terminal, in
# whatever way its description sets those colours; without colours they are
# plain text. The line after them is in the terminal's own colours again.
# With standard output in a file mbell ends before the dialogue: nothing is
# written into the file and no database is made on a key typed.
# Usage: console_colours.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux missing)
set -euo pipefail
build="$1"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mbc

# TERM, and what tmux reports before the first line (capture-pane -e).
terms=(xterm-256color screen linux vt100)
declare -A want_prefix=(
    [xterm-256color]=$'\e[93m\e[40m'  # 16 colours and more: bright yellow is colour 11
    [screen]=$'\e[1m\e[33m\e[40m'    # 8 colours: yellow made bright by bold
    [linux]=$'\e[1m\e[33m\e[40m'
    [vt100]=''                         # no colours
)

first_line="Mindbell is looking for stuff in"
# A session that keeps the server up while each run gets a fresh one.
tm -f /dev/null new-session -d -s keep "exec sleep 600"
dialogue_shown() { pane | grep -qF 'file?(Y/N)'; }
ended() { pane | grep -qF 'ended='; }

# Starts mbell in a directory of its own named DIR under $work, without a
# database, its output redirected as REDIRECT says.
start_without_database() {
    local term="$1" dir="$work/$2" redirect="$3"
    mkdir -p "$dir"
    cp "$build/mbell" "$dir/"
    tm kill-session -t mb >/dev/null 2>&1 || true
    tm new-session -d -s mb -x 80 -y 25 \
        "cd '$dir' && TERM=$term MBELL_TODAY=1993-12-15 MBELL_SOUND=off ./mbell $redirect; echo ended=\$?; exec sleep 600"
}

run_dialogue() {
    local term="$1"
    start_without_database "$term" "$term" ""
    wait_for 20 dialogue_shown || fail "TERM=$term: the dialogue did not show"
    tm send-keys -t mb n
    wait_for 20 ended || fail "TERM=$term: mbell did not end on N"
}

for term in "${terms[@]}"; do
    want="${want_prefix[$term]}"
    run_dialogue "$term"
    got="$(pane -e | grep -F -- "$first_line" | head -1)"
    prefix="${got%%"$first_line"*}"
    [[ "$prefix" == "$want" ]] ||
        fail "TERM=$term: the first line begins with $(printf '%q' "$prefix"), not $(printf '%q' "$want")"
    # The lines keep the colours to their end; what follows them has the
    # terminal's own again.
    after="$(pane -e | grep -F 'ended=0' | head -1)"
    if [[ -n "$want" ]]; then
        [[ "$after" == *$'\e[39m\e[49m'ended=0* ]] ||
            fail "TERM=$term: the line after the dialogue is $(printf '%q' "$after")"
    else
        [[ "$after" != *$'\e['* ]] || fail "TERM=$term: colours where there are none: $(printf '%q' "$after")"
    fi
done

# Standard output in a file: refused at once, and the key typed makes no
# database.
start_without_database xterm-256color redirected ">out 2>err"
sleep 0.5
tm send-keys -t mb y
wait_for 20 ended || fail "mbell with its output in a file did not end"
pane | grep -qF 'ended=1' || fail "mbell with its output in a file did not end with exit code 1"
dir="$work/redirected"
[[ ! -s "$dir/out" ]] || fail "the file holds: $(cat -v "$dir/out")"
grep -qF 'mbell: the full screen needs a terminal, and standard output is not one' "$dir/err" ||
    fail "no message for output in a file: $(cat -v "$dir/err")"
[[ "$(ls "$dir" | tr '\n' ' ')" == "err mbell out " ]] || fail "files were made: $(ls "$dir")"

echo "console colours: passed"
