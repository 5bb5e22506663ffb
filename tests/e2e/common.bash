# shellcheck shell=bash
# Sourced by the end-to-end scripts (not a test itself: ctest runs *.sh).
# `e2e_begin PREFIX` skips (exit 77) without tmux, makes $work under /tmp
# (short, so an install directory stays within 50 characters) and removes
# it, with the tmux server, on exit. The tmux server is one of its own, on a
# socket inside $work: it never meets a user's tmux.

tm() { tmux -S "$work/tmux.sock" "$@"; }

e2e_begin() {
    command -v tmux >/dev/null 2>&1 || { echo "SKIP: tmux is not installed"; exit 77; }
    work="$(cd "$(mktemp -d "/tmp/$1.XXXXXX")" && pwd -P)"
    trap e2e_cleanup EXIT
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
