#!/usr/bin/env bash
# End to end with real parts beside another client: a Radicale server of the
# test's own on 127.0.0.1, two installations A and B synced through it with
# vdirsyncer, and a phone that PUTs its own items with curl. What Mindbell
# changes in the phone's items (a text edited, a series dismissed, in
# mbell's own screen in tmux) reaches the server with every other byte of
# the phone's item as it was; a dismissal after its day reaches the other
# installation; changes to different parts of one message merge.
# Usage: sync_phone.sh BUILD_DIR SOURCE_DIR. Exit 77 (skipped) without
# radicale, vdirsyncer, tmux, curl or python3-icalendar.
set -u

build=${1:?build dir}
src=${2:?source dir}
mbell="$(cd "$build" 2>/dev/null && pwd)/mbell"
today=1993-12-15 # a Wednesday
[ -x "$mbell" ] || { echo "FAIL: no mbell in $build"; exit 1; }
# The phone's times are read as dates of this zone.
export TZ=UTC

# shellcheck source=tests/e2e/common.bash
source "$src/tests/e2e/common.bash"
# shellcheck source=tests/e2e/caldav.bash
source "$src/tests/e2e/caldav.bash"
# shellcheck source=tests/e2e/sync.bash
source "$src/tests/e2e/sync.bash"

command -v curl >/dev/null 2>&1 || { echo "SKIP: curl is not installed"; exit 77; }
# Another client's reading of the server's items: the system's python3,
# where python3-icalendar and python3-recurring-ical-events install.
reader=/usr/bin/python3
"$reader" -c 'import icalendar, recurring_ical_events' 2>/dev/null \
    || { echo "SKIP: python3-icalendar or python3-recurring-ical-events is not installed"; exit 77; }

e2e_begin mbell-phone
trap 'caldav_end; e2e_cleanup' EXIT
caldav_begin

jdn() { python3 -c "import datetime, sys; print(datetime.date.fromisoformat(sys.argv[1]).toordinal() + 1721425)" "$1"; }

# The lines of two versions of an item that differ, as "-old" and "+new",
# the folds undone; DTSTAMP and LAST-MODIFIED left out (they tell when it
# changed).
changed_lines() {
    python3 - "$1" "$2" <<'PY'
import sys
def lines(path):
    text = open(path, "rb").read().decode("utf-8").replace("\r\n", "\n")
    text = text.replace("\n ", "").replace("\n\t", "")
    return [l for l in text.split("\n") if l and not l.startswith(("DTSTAMP", "LAST-MODIFIED"))]
a, b = lines(sys.argv[1]), lines(sys.argv[2])
import difflib
for l in difflib.ndiff(a, b):
    if l[:1] in "+-":
        print(l[0] + l[2:])
PY
}

# The server's item ITEM fetched as version N; the lines changed since
# version N-1 must be EXPECTED (see changed_lines) after Mindbell's WHAT.
server_changed() { # ITEM N EXPECTED WHAT
    phone_get "$1.ics" >"$work/$1.server-$2" || fail "GET of $1 after $4"
    local diff
    diff=$(changed_lines "$work/$1.server-$(($2 - 1))" "$work/$1.server-$2")
    [ "$diff" = "$3" ] || fail "$4 changed more of the phone's $1 than it should:
$diff"
}

# The occurrences another client shows of an item, from FROM to TO: one line
# each, start and summary.
occurrences() {
    "$reader" - "$1" "$2" "$3" <<'PY'
import datetime, sys
import icalendar, recurring_ical_events
cal = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
start = datetime.date.fromisoformat(sys.argv[2])
end = datetime.date.fromisoformat(sys.argv[3])
for e in recurring_ical_events.of(cal).between(start, end):
    print(e["DTSTART"].dt.isoformat(), str(e.get("SUMMARY")))
PY
}

make_installation A
make_installation B

# --- the phone's items -------------------------------------------------------
# A timed event in New York with its zone, an end, an alarm 15 minutes
# before, and what Mindbell does not hold; 23:30 in New York on the 14th is
# the 15th here.
cat >"$work/flight.ics" <<'EOF'
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Phone Inc//Calendar 7.1//EN
BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:STANDARD
DTSTART:19671029T020000
RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
TZNAME:EST
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:19870405T020000
RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=4
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
TZNAME:EDT
END:DAYLIGHT
END:VTIMEZONE
BEGIN:VEVENT
UID:flight-7F3A@phone.example
DTSTAMP:19931201T120000Z
CREATED:19931201T120000Z
LAST-MODIFIED:19931201T120000Z
SEQUENCE:2
DTSTART;TZID=America/New_York:19931214T233000
DTEND;TZID=America/New_York:19931215T013000
SUMMARY:Flight home
DESCRIPTION:Seat 14C\, bring the passport
LOCATION:JFK Terminal 4
CATEGORIES:Travel,Family
ORGANIZER;CN=Ann Smith:mailto:ann@example.org
ATTENDEE;CN=Bob Smith;PARTSTAT=ACCEPTED:mailto:bob@example.org
X-PHONE-COLOR:#3366ff
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Flight home
TRIGGER:-PT15M
END:VALARM
BEGIN:X-PHONE-TRAVEL
X-GATE:B22
END:X-PHONE-TRAVEL
END:VEVENT
END:VCALENDAR
EOF
# Every Wednesday at 19:00 in Berlin, but not on the 8th; the 22nd moved to
# the Thursday; ends in March.
cat >"$work/choir.ics" <<'EOF'
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Phone Inc//Calendar 7.1//EN
BEGIN:VTIMEZONE
TZID:Europe/Berlin
BEGIN:STANDARD
DTSTART:19701025T030000
RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
TZNAME:CET
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:19700329T020000
RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
TZNAME:CEST
END:DAYLIGHT
END:VTIMEZONE
BEGIN:VEVENT
UID:choir-91C2@phone.example
DTSTAMP:19931201T120000Z
DTSTART;TZID=Europe/Berlin:19931201T190000
DURATION:PT2H
RRULE:FREQ=WEEKLY;BYDAY=WE;UNTIL=19940330T180000Z
EXDATE;TZID=Europe/Berlin:19931208T190000
SUMMARY:Choir practice
DESCRIPTION:Bring the Bach score
LOCATION:St. Mary's
X-PHONE-COLOR:#33aa33
END:VEVENT
BEGIN:VEVENT
UID:choir-91C2@phone.example
DTSTAMP:19931201T120000Z
RECURRENCE-ID;TZID=Europe/Berlin:19931222T190000
DTSTART;TZID=Europe/Berlin:19931223T190000
DURATION:PT2H
SUMMARY:Choir practice (Thursday)
END:VEVENT
END:VCALENDAR
EOF
for item in flight choir; do
    status=$(phone_put "$item.ics" "$work/$item.ics")
    [ "$status" = 201 ] || fail "the phone's PUT of $item answered $status"
    phone_get "$item.ics" >"$work/$item.server-0" || fail "the phone's GET of $item"
done
occurrences "$work/choir.server-0" 1993-12-01 1994-04-01 >"$work/choir.shown-0"
[ "$(wc -l <"$work/choir.shown-0")" = 17 ] || fail "the phone's series: $(cat "$work/choir.shown-0")"

# --- both installations take the phone's items, with what they cannot hold
# reported as the import reports it
add_message A 5 1993-12-15 3 "Team meeting"
round A
round B
has_message B "2 $(jdn 1993-12-15) 0 Flight home" || fail "B lacks the flight: $(messages B)"
has_message B "5 $(jdn 1993-12-15) 0 Choir practice" || fail "B lacks the choir: $(messages B)"
has_message B "5 $(jdn 1993-12-15) 0 Team meeting" || fail "B lacks A's weekly: $(messages B)"
for n in A B; do
    grep -qF '"Choir practice (Thursday)": a changed occurrence of a series (RECURRENCE-ID)' "$work/$n/sync.log" \
        || fail "$n did not report the phone's changed occurrence: $(cat "$work/$n/sync.log")"
    grep -qF '"Choir practice": its exceptions (EXDATE) are not held' "$work/$n/sync.log" \
        || fail "$n did not report the phone's exceptions: $(cat "$work/$n/sync.log")"
done

# --- a text edited in A's screen changes only SUMMARY of the phone's item
screen_edit A "Flight home" "Flight home, gate B22"
round A
server_changed flight 1 "$(printf '%s\n%s' '-SUMMARY:Flight home' '+SUMMARY:Flight home\, gate B22')" "the edit"
round B
has_message B "2 $(jdn 1993-12-15) 0 Flight home, gate B22" || fail "the edit did not reach B: $(messages B)"

# --- dismissed a day late on A: both series move on B; the phone's series
# keeps its first date and every occurrence the phone shows
today=1993-12-16
screen_dismiss A "Choir practice"
screen_dismiss A "Team meeting"
has_message A "5 $(jdn 1993-12-22) 0 Choir practice" || fail "the dismissal did not move A's choir: $(messages A)"
round A
grep -q "2 written" "$work/A/sync.out" || fail "A's late dismissals were not sent: $(cat "$work/A/sync.out")"
# The next date is the one the phone moved to Thursday: said so.
grep -qF '"Choir practice": its occurrence on 1993-12-22 is changed in the file (RECURRENCE-ID)' "$work/A/sync.out" \
    || fail "A did not report the dismissal onto a changed occurrence: $(cat "$work/A/sync.out")"
server_changed choir 1 "+X-MINDBELL-NEXT;VALUE=DATE:19931222" "the dismissal"
occurrences "$work/choir.server-1" 1993-12-01 1994-04-01 >"$work/choir.shown-1"
cmp -s "$work/choir.shown-0" "$work/choir.shown-1" || fail "the phone shows other occurrences after the dismissal:
$(diff "$work/choir.shown-0" "$work/choir.shown-1")"
round B
has_message B "5 $(jdn 1993-12-22) 0 Choir practice" || fail "the late dismissal of the choir did not reach B: $(messages B)"
has_message B "5 $(jdn 1993-12-22) 0 Team meeting" || fail "the late dismissal of the weekly did not reach B: $(messages B)"

# --- the phone's series edited in B's screen: its SUMMARY alone changes --
today=1993-12-22
screen_edit B "Choir practice" "Choir practice, Bach"
round B
server_changed choir 2 "$(printf '%s\n%s' '-SUMMARY:Choir practice' '+SUMMARY:Choir practice\, Bach')" "the edit"
round A
has_message A "5 $(jdn 1993-12-22) 0 Choir practice, Bach" || fail "the series' edit did not reach A: $(messages A)"

# --- the text edited on A and the weekly dismissed on B merge -------------
screen_edit A "Team meeting" "Team meeting, room 2"
screen_dismiss B "Team meeting"
round A
round B
grep -q "^conflict: " "$work/B/sync.out" && fail "disjoint changes conflicted: $(cat "$work/B/sync.out")"
round A
for n in A B; do
    has_message "$n" "5 $(jdn 1993-12-29) 0 Team meeting, room 2" || fail "$n did not merge: $(messages "$n")"
    count_text "$n" 1 "Team meeting" || fail "$n holds the weekly more than once: $(messages "$n")"
done

# --- in the end both installations agree, and a sync more is quiet -------
settle_all
echo "PASS"
