#!/usr/bin/env bash
# Files from outside, as an attacker would write them, through the installed
# mbell: broken dates refused in one line with nothing changed, libical's
# own words and a file's control bytes kept off the terminal, a UID with
# blanks kept, a database that may be read but not written, and a sync
# that neither follows mess-of-.syn out of its folder, nor reads a huge
# item, nor makes a folder it refuses.
# Usage: hostile_files.sh BUILD_DIR SOURCE_DIR   (exit 77: tmux missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mbx

inst="$work/inst"
e2e_install "$inst"
(cd "$inst" && MBELL_TODAY=2026-12-20 ./mbinst >/dev/null) || fail "mbinst failed"
nondated_record K >"$inst/mess-of-.d8a"

mbell() { (cd "$inst" && MBELL_TODAY=2026-12-20 ./mbell "$@"); }
# `calendar FILE LINES`: one VEVENT of UID u@x with LINES (printf escapes).
calendar() {
    printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:u@x\r\n%bEND:VEVENT\r\nEND:VCALENDAR\r\n' \
        "$2" >"$1"
}
state() { (cd "$inst" && find . -type f -print0 | sort -z | xargs -0 md5sum); }

# Refused, one line on standard error, exit code 1, no byte changed.
while IFS='|' read -r name lines expect; do
    calendar "$work/$name.ics" "$lines"
    before="$(state)"
    code=0
    mbell --import "$work/$name.ics" >"$work/out" 2>"$work/err" || code=$?
    [[ "$code" == 1 ]] || fail "$name: exit code $code"
    [[ "$(wc -l <"$work/err")" == 1 && ! -s "$work/out" ]] || fail "$name: said $(cat "$work/out" "$work/err")"
    grep -qF -- "$expect" "$work/err" || fail "$name: said $(cat "$work/err"), not $expect"
    LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/err" && fail "$name: a control byte on the terminal"
    [[ "$(state)" == "$before" ]] || fail "$name: the install directory changed"
done <<'EOF'
feb31|DTSTART;VALUE=DATE:20260231\r\nSUMMARY:Feb\r\n|DTSTART 20260231 is no date
month13|DTSTART;VALUE=DATE:20261301\r\nSUMMARY:M\r\n|DTSTART 20261301 is no date
day0|DTSTART;VALUE=DATE:20260000\r\nSUMMARY:Z\r\n|DTSTART 20260000 is no date
hour25|DTSTART:20270101T250000\r\nSUMMARY:H\r\n|DTSTART 20270101T250000 is no date
bare_cr|DTSTART;VALUE=DATE:20270101\r\nSUMMARY:x\r\nEND:VEVENT\rEND:VCALENDAR\r\n|END:VEVENT?END:VCALENDAR where
EOF

# libical's complaint about a nameless END stays off the terminal; the
# event is reported in mbell's words.
calendar "$work/end.ics" 'DTSTART;VALUE=DATE:20270101\r\nRRULE:FREQ=MONTHLY;BYDAY=6MO\r\nSUMMARY:Odd\r\nEND:\r\n'
mbell --import "$work/end.ics" --dry-run >"$work/out" 2>"$work/err" || fail "the nameless END: $(cat "$work/err")"
[[ ! -s "$work/err" ]] || fail "standard error got: $(cat "$work/err")"
grep -qF '"Odd": its repeat rule can never occur: no month has 6 Mondays' "$work/out" || fail "reported $(cat "$work/out")"

# A UID with blanks is kept: the export writes it back as it was.
calendar "$work/blank.ics" 'DTSTART;VALUE=DATE:20270101\r\nSUMMARY:Blank\r\n'
sed -i 's/^UID:u@x/UID:meeting 42@example.org/' "$work/blank.ics"
mbell --import "$work/blank.ics" >"$work/out" 2>"$work/err" || fail "the blank UID: $(cat "$work/err")"
mbell --export - >"$work/export.ics" || fail "the export failed"
grep -qF $'UID:meeting 42@example.org\r' "$work/export.ics" || fail "the UID was not kept: $(grep UID "$work/export.ics")"
mbell --import "$work/blank.ics" >"$work/out" || fail "the second import failed"
grep -qF ': 0 added, 0 updated, 1 unchanged, 0 skipped' "$work/out" || fail "the UID was not found again: $(cat "$work/out")"

# With the right to read alone: the dry run works, the import is the
# open's run-time error, not a missing database.
if [[ "$(id -u)" == 0 ]] && command -v setpriv >/dev/null; then
    as_reader() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
    chmod 755 "$work"
elif [[ "$(id -u)" != 0 ]]; then
    as_reader() { "$@"; }
    chmod a-w "$inst"/*
else
    as_reader() { return 77; }
fi
calendar "$work/new.ics" 'DTSTART;VALUE=DATE:20270101\r\nSUMMARY:New\r\n'
sed -i 's/^UID:u@x/UID:new@x/' "$work/new.ics"
chmod 644 "$work/new.ics"
code=0
(cd "$inst" && as_reader env MBELL_TODAY=2026-12-20 ./mbell --import "$work/new.ics" --dry-run >"$work/out" 2>"$work/err") ||
    code=$?
if [[ "$code" != 77 ]]; then
    [[ "$code" == 0 ]] && grep -qF '1 added' "$work/out" || fail "the dry run as a reader: $code, $(cat "$work/out" "$work/err")"
    for args in "--import $work/new.ics" "--sync $work/never"; do
        code=0
        # shellcheck disable=SC2086 # the options are words
        (cd "$inst" && as_reader env MBELL_TODAY=2026-12-20 ./mbell $args >"$work/out" 2>"$work/err") || code=$?
        [[ "$code" == 5 ]] && grep -qF 'Runtime error 5 at open' "$work/err" ||
            fail "mbell $args as a reader: $code, $(cat "$work/err")"
        grep -q 'no message database' "$work/err" && fail "mbell $args as a reader called the database missing"
    done
    [[ ! -e "$work/never" ]] || fail "the refused sync made its folder"
fi
chmod u+w "$inst"/*

# The sync: a state that names a file outside the folder, a sparse
# gigabyte, a folder gone after a sync.
folder="$work/vdir"
mbell --sync "$folder" >/dev/null 2>"$work/err" || fail "the first sync: $(cat "$work/err")"
file="$(cd "$folder" && grep -l 'SUMMARY:K' ./*.ics | head -1)"
file="${file#./}"
sed -i "s| $file | ../victim.txt |" "$inst/mess-of-.syn"
rm "$folder/$file"
printf 'BEGIN:VCALENDAR\r\n' >"$folder/big.ics"
truncate -s 1G "$folder/big.ics"
# The message changed here, its file gone there: written back, in the folder.
nondated_record L | dd of="$inst/mess-of-.d8a" conv=notrunc status=none
mbell --sync "$folder" >"$work/out" 2>"$work/err" || fail "the hostile sync: $(cat "$work/err")"
[[ ! -e "$work/victim.txt" ]] || fail "the sync wrote outside its folder"
grep -qF 'skipped: big.ics: larger than 1 MiB; the file is left alone' "$work/out" || fail "big.ics: $(cat "$work/out")"
grep -lq 'SUMMARY:L' "$folder"/*.ics || fail "the changed message was not written into the folder"

rm -rf "$folder"
code=0
mbell --sync "$folder" >"$work/out" 2>"$work/err" || code=$?
[[ "$code" == 1 ]] && grep -qF 'holds no items' "$work/err" || fail "the sync with a folder gone: $code, $(cat "$work/err")"
[[ ! -e "$folder" ]] || fail "the refused sync made the folder again"

echo "hostile files: passed"
