# shellcheck shell=bash
# Sourced by the sync scripts (not a test itself: ctest runs *.sh). A CalDAV
# server of the test's own (Radicale on 127.0.0.1, a free port, storage and
# users in $work) and vdirsyncer between it and the vdir of each test
# installation. `caldav_begin` skips (exit 77) where radicale or vdirsyncer
# is not installed; `caldav_end` (also run by the EXIT trap of e2e_begin's
# caller) stops the server.

caldav_user=mbtest
caldav_password=mbtest-pass

caldav_begin() {
    command -v radicale >/dev/null 2>&1 || { echo "SKIP: radicale is not installed (scripts/lib.sh's mb_ensure_tools installs it)"; exit 77; }
    command -v vdirsyncer >/dev/null 2>&1 || { echo "SKIP: vdirsyncer is not installed (scripts/lib.sh's mb_ensure_tools installs it)"; exit 77; }
    command -v python3 >/dev/null 2>&1 || { echo "SKIP: python3 is not installed"; exit 77; }
    mkdir -p "$work/radicale/storage"
    # Loopback only, one test user in a plain htpasswd file of the test's own.
    printf '%s:%s\n' "$caldav_user" "$caldav_password" >"$work/radicale/users"
    local tries
    for tries in 1 2 3 4 5; do
        caldav_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        radicale --server-hosts "127.0.0.1:$caldav_port" \
            --storage-filesystem-folder "$work/radicale/storage" \
            --auth-type htpasswd --auth-htpasswd-filename "$work/radicale/users" \
            --auth-htpasswd-encryption plain --rights-type owner_only \
            --logging-level warning >"$work/radicale/log" 2>&1 &
        caldav_pid=$!
        if wait_for 10 caldav_answers; then
            caldav_make_calendar mindbell
            return 0
        fi
        caldav_end
    done
    echo "FAIL: radicale did not start"
    cat "$work/radicale/log"
    exit 1
}

caldav_end() {
    if [[ -n "${caldav_pid:-}" ]]; then
        kill "$caldav_pid" 2>/dev/null
        wait "$caldav_pid" 2>/dev/null
        caldav_pid=
    fi
}

caldav_url() { printf 'http://127.0.0.1:%s/%s/%s/' "$caldav_port" "$caldav_user" "$1"; }

# Sends one request to the server: METHOD PATH [BODY]; prints the status.
caldav_request() {
    python3 - "$caldav_port" "$caldav_user" "$caldav_password" "$@" <<'PY'
import base64, sys, urllib.error, urllib.request
port, user, password, method, path = sys.argv[1:6]
body = sys.argv[6].encode() if len(sys.argv) > 6 else None
req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=body, method=method)
req.add_header("Authorization", "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode())
if body:
    req.add_header("Content-Type", "application/xml; charset=utf-8")
try:
    with urllib.request.urlopen(req, timeout=5) as r:
        print(r.status)
except urllib.error.HTTPError as e:
    print(e.code)
except OSError:
    print(0)
PY
}

caldav_answers() { [[ "$(caldav_request PROPFIND "/$caldav_user/")" =~ ^[2-4] ]]; }

caldav_make_calendar() {
    local status
    status=$(caldav_request MKCALENDAR "/$caldav_user/$1/" \
        '<?xml version="1.0"?><C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:set><D:prop><D:displayname>Mindbell</D:displayname></D:prop></D:set></C:mkcalendar>')
    [[ "$status" == 201 ]] || { echo "FAIL: MKCALENDAR answered $status"; exit 1; }
}

# vdirsyncer for the installation NAME: its vdir $work/NAME/vdir and its
# status folder $work/NAME/status, paired with the server's calendar.
vds_configure() {
    local name=$1
    mkdir -p "$work/$name/vdir" "$work/$name/status"
    cat >"$work/$name/vdirsyncer.conf" <<EOF
[general]
status_path = "$work/$name/status/"

[pair mindbell]
a = "mindbell_local"
b = "mindbell_server"
collections = null

[storage mindbell_local]
type = "filesystem"
path = "$work/$name/vdir/"
fileext = ".ics"

[storage mindbell_server]
type = "caldav"
url = "$(caldav_url mindbell)"
username = "$caldav_user"
password = "$caldav_password"
EOF
    vds "$name" discover mindbell >/dev/null || { echo "FAIL: vdirsyncer discover for $name"; exit 1; }
}

# vdirsyncer for the installation NAME with the given arguments; its output
# goes to $work/NAME/vdirsyncer.log.
vds() {
    local name=$1
    shift
    vdirsyncer -c "$work/$name/vdirsyncer.conf" "$@" >>"$work/$name/vdirsyncer.log" 2>&1 \
        || { echo "vdirsyncer $* for $name failed:"; tail -20 "$work/$name/vdirsyncer.log"; return 1; }
}
