# shellcheck shell=bash
# Sourced by the end-to-end scripts (not a test itself: ctest runs *.sh).
# `e2e_begin PREFIX` skips (exit 77) without tmux, makes $work under /tmp
# (short, so an install directory stays within 50 characters) and removes
# it, with the tmux server, on exit; HOME is a folder inside $work. The tmux server is one of its own, on a
# socket inside $work: it never meets a user's tmux.

tm() { tmux -S "$work/tmux.sock" "$@"; }

e2e_begin() {
    command -v tmux >/dev/null 2>&1 || { echo "SKIP: tmux is not installed"; exit 77; }
    work="$(cd "$(mktemp -d "/tmp/$1.XXXXXX")" && pwd -P)"
    trap e2e_cleanup EXIT
    # scripts/install links ~/.local/bin/mbell: a home of the test's own.
    export HOME="$work/home"
    mkdir -p -- "$HOME"
}

e2e_cleanup() {
    tm kill-server >/dev/null 2>&1 || true
    rm -rf -- "$work"
}

# The visible 80 x 25 screen of pane mb; `pane all` adds the lines scrolled
# off it; other arguments go to capture-pane (-e for the attributes).
pane() {
    if [[ "${1:-}" == all ]]; then
        shift
        set -- -S - "$@"
    fi
    tm capture-pane -p "$@" -t mb 2>/dev/null || true
}

fail() {
    echo "FAIL: $*" >&2
    echo "--- pane ---" >&2
    pane all >&2
    if [[ -s "$work/stderr" ]]; then
        echo "--- stderr ---" >&2
        cat "$work/stderr" >&2
    fi
    exit 1
}

# Polls PREDICATE... every 0.1 s for up to SECONDS.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

shows() { pane | grep -qF -- "$1"; }

# Skips (exit 77) when one of the named tools is missing.
e2e_require() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
    done
}

# `e2e_install DIR`: the built programs (from $build), help.dat, the sayings
# files and an empty archive.txt installed into DIR by scripts/install (from
# $src); the database and stat.inf are the test's to write.
e2e_install() {
    bash "$src/scripts/install" --build "$build" "$1" >/dev/null 2>&1 || fail "scripts/install into $1 failed"
}

# A message record of mess-of-.d8a, on stdout: non-dated, with the text C
# (one character).
nondated_record() { printf '\x00\xff\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x01%s%119s' "$1" ''; }
# `settings_sayings_off FILE`: a stat.inf with no messages counted, saying 6
# shown on 12-15-1993 and the sayings off.
settings_sayings_off() { printf '\x00\x00\x00\x00\x00\x00\x06\x00\x96\x00\x00\xE4\x7E\x15\x00' >"$1"; }

# `python3_e2e ARGS...`: python3 with tests/e2e on its path, for the data
# file helpers of mbfiles.py.
python3_e2e() { PYTHONPATH="$(dirname "${BASH_SOURCE[0]}")${PYTHONPATH:+:$PYTHONPATH}" python3 "$@"; }

# `start_mbell DIR TODAY`: mbell of DIR started there in pane mb (80 x 25),
# today pinned, no sound, printing into $work/printer.out; its stderr goes
# to $work/stderr and, once it has ended, its exit code to $work/status. A
# second start reuses the pane: one tmux server for the whole test.
start_mbell() {
    local dir="$1" today="$2"
    rm -f "$work/status"
    local run="cd '$dir' && MBELL_TODAY=$today MBELL_SOUND=off MBELL_PRINTER='$work/printer.out' LC_ALL=C.UTF-8 TERM=xterm-256color ./mbell 2>'$work/stderr'; echo \$? >'$work/status'; exec sleep 600"
    if tm has-session -t mb 2>/dev/null; then
        tm respawn-pane -k -t mb "$run"
    else
        tm -f /dev/null new-session -d -s mb -x 80 -y 25 "$run"
    fi
}
mbell_ended() { [[ -s "$work/status" ]]; }
mbell_status() { cat "$work/status"; }
keys() { tm send-keys -t mb "$@"; }
# True when line N of the screen holds TEXT.
line_shows() { pane | sed -n "$1p" | grep -qF -- "$2"; }
gone() { ! shows "$1"; }
