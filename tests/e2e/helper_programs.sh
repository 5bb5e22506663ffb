#!/usr/bin/env bash
# mbell without libical and ICU: the screen program (in tmux) maps neither,
# nor do --list, --days, --count, --help and --version; none of them maps
# the sound library either, which is opened only to play a tone; --export, --import
# and --sync run in mbell-ical, found beside the running mbell however it
# was started (from another folder through its slot, through a symbolic
# link), and a missing helper is one line and exit code 1.
# Usage: helper_programs.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mbh

heavy='libical|libicu|libasound|libnotify|libglib|libgio|libgobject'

inst="$work/inst"
e2e_install "$inst"
(cd "$inst" && MBELL_TODAY=1993-12-15 ./mbinst >/dev/null) || fail "mbinst failed"
[[ -x "$inst/mbell-ical" ]] || fail "scripts/install did not install mbell-ical"
{ nondated_record N; nondated_record O; } >"$inst/mess-of-.d8a"
elsewhere="$work/elsewhere"
mkdir "$elsewhere"

# The screen program's own mappings, read while it shows its main screen.
start_mbell "$inst" 1993-12-15
wait_for 30 shows "Esc=Exit." || fail "the main screen did not show"
pid="$(tm list-panes -t mb -F '#{pane_pid}')"
mbell_pid="$(pgrep -P "$pid" -x mbell)" || fail "no mbell process below the pane"
maps="$(cat "/proc/$mbell_pid/maps")"
grep -qE "$heavy" <<<"$maps" && fail "the screen program maps $(grep -oE "[^ /]*($heavy)[^ ]*" <<<"$maps" | sort -u | tr '\n' ' ')"
grep -q ncursesw <<<"$maps" || fail "the maps were not the screen program's (no ncursesw)"
keys Escape
wait_for 30 mbell_ended || fail "mbell did not end on Esc"

# Every library the loader opens for the options that print, named by the
# loader itself.
for args in --list "--days 31" --count --help --version; do
    # shellcheck disable=SC2086 # the options are words
    (cd "$elsewhere" && MBELL_TODAY=1993-12-15 LD_DEBUG=files "$inst/mbell" $args >/dev/null 2>"$work/loaded") ||
        fail "mbell $args failed: $(grep -v 'file=\|calling\|^ *[0-9]*: *$' "$work/loaded")"
    grep -q 'file=libc.so' "$work/loaded" || fail "LD_DEBUG named no library for mbell $args"
    if grep -qE "file=[^ ]*($heavy)" "$work/loaded"; then
        fail "mbell $args loads $(grep -oE "file=[^ ]*($heavy)[^ ]*" "$work/loaded" | sort -u | tr '\n' ' ')"
    fi
done

# The export through the installed helper, from another folder: the data
# directory is the one mbell's slot names.
(cd "$elsewhere" && "$inst/mbell" --export - >"$work/out.ics" 2>"$work/err") ||
    fail "mbell --export failed: $(cat "$work/err")"
[[ "$(grep -c '^BEGIN:VTODO' "$work/out.ics")" == 2 ]] || fail "the export does not hold the two messages"
# Through a symbolic link the helper is still the one beside the real file.
ln -s "$inst/mbell" "$elsewhere/linked"
# DTSTAMP is the moment of each export.
(cd "$elsewhere" && ./linked --export - | grep -v '^DTSTAMP:' | cmp -s - <(grep -v '^DTSTAMP:' "$work/out.ics")) ||
    fail "mbell through a link exported otherwise"
# The import, dry run, reads stdin through the helper.
(cd "$elsewhere" && "$inst/mbell" --import - --dry-run <"$work/out.ics" >"$work/report" 2>"$work/err") ||
    fail "mbell --import - --dry-run failed: $(cat "$work/err")"
[[ -s "$work/report" ]] || fail "the import's dry run reported nothing"

# Without its helper: one line, exit code 1, the agenda unaffected.
lone="$work/lone"
mkdir "$lone"
cp "$inst/mbell" "$inst/mess-of-.d8a" "$lone/"
for args in "--export -" "--import - --dry-run" "--sync $work/folder"; do
    code=0
    # shellcheck disable=SC2086 # the options are words
    (cd "$lone" && "$lone/mbell" $args </dev/null >"$work/out" 2>"$work/err") || code=$?
    [[ "$code" == 1 ]] || fail "mbell $args without mbell-ical: exit code $code"
    [[ "$(wc -l <"$work/err")" == 1 ]] && grep -qF "$lone/mbell-ical" "$work/err" ||
        fail "mbell $args without mbell-ical said: $(cat "$work/err")"
    [[ ! -s "$work/out" ]] || fail "mbell $args without mbell-ical wrote: $(cat "$work/out")"
done
(cd "$lone" && MBELL_TODAY=1993-12-15 ./mbell --count >/dev/null) || fail "the agenda needs mbell-ical"

# Run by hand, the helper says what it is for.
code=0
"$inst/mbell-ical" --export - >"$work/out" 2>"$work/err" || code=$?
[[ "$code" == 2 && "$(wc -l <"$work/err")" == 1 && ! -s "$work/out" ]] ||
    fail "mbell-ical run by hand: exit code $code, said $(cat "$work/err")"

echo "helper programs: passed"
