#!/usr/bin/env bash
# mbell --notify against python3-dbusmock's notification service on a
# private session bus (a dbus-daemon of the test's own, on a socket in its
# temp dir, that starts no other service): the summary and body of what is
# due, none when nothing is, the application name and icon; a CP437 text
# arrives as UTF-8 and markup characters escaped. No bus and no service
# are one line and exit code 1, as is a missing helper; no file of the
# installation changes.
# Usage: notify_desktop.sh BUILD_DIR SOURCE_DIR   (exit 77: a tool missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mbn
e2e_require dbus-daemon
# The Debian packages' python holds dbus and dbusmock.
py=
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import dbus, dbusmock' >/dev/null 2>&1; then
        py="$candidate"
        break
    fi
done
[[ -n "$py" ]] || { echo "SKIP: python3-dbusmock is not installed"; exit 77; }

pids=()
stop_servers() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    e2e_cleanup
}
trap stop_servers EXIT

inst="$work/inst"
e2e_install "$inst"
(cd "$inst" && MBELL_TODAY=1993-12-15 ./mbinst >/dev/null) || fail "mbinst failed"

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork >/dev/null 2>"$work/daemon.err" &
pids+=($!)
wait_for 30 test -S "$work/bus" || fail "the private bus did not start: $(cat "$work/daemon.err")"
# Nothing but this bus: no X11 to autolaunch another, no user bus.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR

# `messages PY`: mess-of-.d8a made of the records the Python list PY names
# (mbfiles.message), with d() the day number of a date.
messages() {
    python3_e2e - "$inst/mess-of-.d8a" "$1" <<'PY' || fail "the database could not be written"
import sys
from mbfiles import day_number as d, message
records = eval(sys.argv[2], {"d": d, "message": message})
with open(sys.argv[1], "wb") as f:
    f.write(b"".join(records))
PY
}
state() { (cd "$inst" && find . -printf '%p %s %m %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }
# `notify ARGS...`: mbell --notify from another folder; its exit code in
# $code, its output in $work/out and $work/err.
notify() {
    code=0
    (cd "$work" && "$inst/mbell" --notify "$@" >"$work/out" 2>"$work/err") || code=$?
}

"$py" -m dbusmock --template notification_daemon >"$work/mock.log" 2>&1 &
pids+=($!)
"$py" "$src/tests/e2e/notification_calls.py" wait || fail "the notification service did not come: $(cat "$work/mock.log")"

n=$'\n'
nondated() { local i list=; for ((i = 1; i <= $1; ++i)); do list+="message(1, 0, 'Note $i'),"; done; echo "[$list]"; }
# name | records | extra options | summary | body ("-": no notification)
cases=(
    "nothing due|[message(2, d('1993-12-25'), 'Party')]||-|-"
    "one non-dated|[message(1, 0, 'Buy milk')]||Buy milk|"
    "one of blanks alone|[message(1, 0, '   ')]||Mindbell: 1 message due|"
    "one early, by --date|[message(2, d('1993-12-16'), 'Dentist', advance=1, first_advance=1)]|--date 1993-12-15|Dentist|1993-12-16 Thu (early, tomorrow)"
    "several, a CP437 text|[message(1, 0, 'Caf\u00e9 & <tea>'), message(5, d('1993-12-15'), 'Team meeting'), message(2, d('1993-12-20'), 'Report', advance=5, first_advance=5)]||Mindbell: 3 messages due|1993-12-15 Wed  Team meeting${n}1993-12-20 Mon (early, in 5 days)  Report${n}Café &amp; &lt;tea&gt;"
    "as many as fit|$(nondated 5)||Mindbell: 5 messages due|Note 1${n}Note 2${n}Note 3${n}Note 4${n}Note 5"
    "more than fit|$(nondated 7)||Mindbell: 7 messages due|Note 1${n}Note 2${n}Note 3${n}Note 4${n}and 3 more"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name records options summary body <<<"$row"
    # Bodies run over lines: the rest of the row after the fourth bar.
    body="${row#*|*|*|*|}"
    messages "$records"
    before="$(state)"
    # shellcheck disable=SC2086 # the options are words
    if [[ -n "$options" ]]; then notify $options; else MBELL_TODAY=1993-12-15 notify; fi
    [[ "$code" == 0 && ! -s "$work/out" && ! -s "$work/err" ]] ||
        fail "$name: exit code $code, said $(cat "$work/out" "$work/err")"
    [[ "$(state)" == "$before" ]] || fail "$name: mbell --notify changed the installation"
    "$py" "$src/tests/e2e/notification_calls.py" calls >"$work/calls" || fail "$name: the calls could not be read"
    if [[ "$summary" == - ]]; then
        [[ ! -s "$work/calls" ]] || fail "$name: a notification went out: $(tr '\0' '|' <"$work/calls")"
        continue
    fi
    expected="$(printf '%s\0' Mindbell appointment-soon "$summary" "$body" | od -c)"
    [[ "$(od -c <"$work/calls")" == "$expected" ]] ||
        fail "$name: the service received $(tr '\0' '|' <"$work/calls"), not Mindbell|appointment-soon|$summary|$body|"
done

# `refused NAME WHAT`: mbell --notify ended with exit code 1 and one line
# on standard error that holds WHAT, nothing else written or changed.
refused() {
    [[ "$code" == 1 && ! -s "$work/out" && "$(wc -l <"$work/err")" == 1 ]] && grep -qF -- "$2" "$work/err" ||
        fail "$1: exit code $code, said $(cat "$work/out" "$work/err")"
    [[ "$(state)" == "$before" ]] || fail "$1: mbell --notify changed the installation"
}
messages "[message(1, 0, 'Buy milk')]"
before="$(state)"
kill "${pids[1]}"
wait "${pids[1]}" 2>/dev/null || true
MBELL_TODAY=1993-12-15 notify
refused "no service" "org.freedesktop.Notifications"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/nobus" MBELL_TODAY=1993-12-15 notify
refused "no bus" "no session bus"
env -u DBUS_SESSION_BUS_ADDRESS MBELL_TODAY=1993-12-15 "$inst/mbell" --notify >"$work/out" 2>"$work/err" && code=0 || code=$?
refused "no bus named" "no session bus"

# Without its helper: the line names it.
lone="$work/lone"
mkdir "$lone"
cp "$inst/mbell" "$inst/mess-of-.d8a" "$lone/"
code=0
(cd "$lone" && MBELL_TODAY=1993-12-15 ./mbell --notify >"$work/out" 2>"$work/err") || code=$?
[[ "$code" == 1 && "$(wc -l <"$work/err")" == 1 ]] && grep -qF "$lone/mbell-notify" "$work/err" ||
    fail "without mbell-notify: exit code $code, said $(cat "$work/err")"

# Run by hand, the helper says what it is for.
code=0
"$inst/mbell-notify" Hello there >"$work/out" 2>"$work/err" || code=$?
[[ "$code" == 2 && "$(wc -l <"$work/err")" == 1 && ! -s "$work/out" ]] ||
    fail "mbell-notify run by hand: exit code $code, said $(cat "$work/err")"

echo "desktop notification: passed"
