#!/usr/bin/env bash
# The Debian package, built and used as a user would: scripts/package from
# the checkout (its working tree), lintian on the .deb, the file list and
# the control fields; then, in a throwaway view of the system (a mount
# namespace with /usr, /etc and /var overlaid, so the machine's own system
# is never changed), apt-get install and, as the unprivileged user nobody
# with a home in the test's folder: the agenda before any data, the first
# start's dialogue as a table of homes, a message added in tmux, a help
# page read from /usr/share/mindbell, the agenda and the export, man mbell;
# an upgrade to a rebuilt package with a higher revision keeping the data,
# and a purge leaving it.
# Usage: debian_package.sh BUILD_DIR SOURCE_DIR
#   (exit 77: not root, no mount namespaces, or a packaging tool missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

user_uid=65534  # nobody
today=1993-12-15

# The users' files (the homes and the XDG folder of the table below), with
# their modes, sizes and contents.
snapshot() {
    local d
    for d in h1 h2 h3 h4 h5 x2; do
        (cd "$work/$d" && find . -printf "$d/%p %m %s\n" | sort && find . -type f -exec md5sum {} + | sort)
    done
}

# ---- inside the throwaway view (run by the part below through unshare) ----
inside() {
    work="$6"
    local part
    for part in usr etc var; do
        mkdir -p "$work/overlay/$part/upper" "$work/overlay/$part/work"
        mount -t overlay overlay -o "lowerdir=/$part,upperdir=$work/overlay/$part/upper,workdir=$work/overlay/$part/work" \
            "/$part" || { echo "FAIL: cannot overlay /$part" >&2; exit 1; }
    done
    trap 'tm kill-server >/dev/null 2>&1 || true' EXIT
    local home_before
    home_before="$(ls -laR /home 2>&1)"

    # As the README says: apt with the file. What it depends on is on this
    # machine already (the build needed it).
    apt-get install -y "$work/v1/mindbell_${version}-1_${arch}.deb" >"$work/apt.out" 2>&1 ||
        fail "apt-get install failed: $(cat "$work/apt.out")"

    # The user's commands: nobody, a clean environment, the home given.
    as_user() {
        local home="$1"
        shift
        setpriv --reuid="$user_uid" --regid="$user_uid" --clear-groups \
            env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 MBELL_TODAY="$today" "$@"
    }
    new_home() {
        mkdir -p "$1"
        chown "$user_uid:$user_uid" "$1"
    }

    # The agenda before any data: one line naming the user's data folder;
    # nothing is made.
    local h1="$work/h1" code=0
    new_home "$h1"
    (cd "$work/elsewhere" && as_user "$h1" /usr/bin/mbell --list >"$work/out" 2>"$work/err") || code=$?
    [[ "$code" == 1 ]] || fail "mbell --list without data ended with $code: $(cat "$work/out" "$work/err")"
    grep -qxF "mbell: there is no message database (mess-of-.d8a) in $h1/.local/share/mindbell; start mbell to make one" \
        "$work/err" || fail "mbell --list without data said: $(cat "$work/err")"
    [[ -z "$(ls -A "$h1")" ]] || fail "the agenda made files in the home: $(ls -A "$h1")"

    cat >"$work/tmux.conf" <<'CONF'
set -g default-terminal screen
set -g status off
CONF
    # `start_user HOME [VAR=VALUE...]`: the installed mbell as the user in
    # pane mb, started in a folder of its own.
    start_user() {
        local home="$1" env="" v
        shift
        for v; do env+=" '$v'"; done
        rm -f "$work/status"
        local run="cd '$work/elsewhere' && setpriv --reuid=$user_uid --regid=$user_uid --clear-groups env -i HOME='$home'$env PATH=/usr/bin:/bin LC_ALL=C.UTF-8 TERM=xterm-256color MBELL_TODAY=$today MBELL_SOUND=off MBELL_PRINTER=/dev/null /usr/bin/mbell 2>'$work/stderr'; echo \$? >'$work/status'; exec sleep 600"
        if tm has-session -t mb 2>/dev/null; then
            tm respawn-pane -k -t mb "$run"
        else
            tm -f "$work/tmux.conf" new-session -d -s mb -x 80 -y 25 "$run"
        fi
    }
    # The screen with wrapped lines joined: a long folder name wraps.
    joined_shows() { tm capture-pane -p -J -S - -t mb 2>/dev/null | grep -qF -- "$1"; }
    asks() { joined_shows "Would you like to make a new mess-of-.d8a file?(Y/N)"; }

    # The first start as a table: HOME, XDG_DATA_HOME ("-" unset), the
    # folder named, the answer, the exit code and what the folder holds
    # afterwards ("none": not made). Homes 4 and 5 are read-only for the user.
    local h2="$work/h2" h3="$work/h3" h4="$work/h4" h5="$work/h5"
    new_home "$h2"
    new_home "$h3"
    new_home "$h4"
    new_home "$h5"
    as_user "$h4" mkdir -p "$h4/.local/share/mindbell"
    chmod 555 "$h4/.local/share/mindbell"
    chmod 555 "$h5"
    local rows=(
        "$h1|-|$h1/.local/share/mindbell|y|0|archive.txt mess-of-.d8a saypnt.dat stat.inf"
        "$h2|$work/x2/data|$work/x2/data/mindbell|n|0|"
        "$h3|relative/data|$h3/.local/share/mindbell|n|0|"
        "$h4|-|$h4/.local/share/mindbell|y|5|"
        "$h5|-|$h5/.local/share/mindbell|-|5|none"
    )
    mkdir -p "$work/x2"
    chown "$user_uid:$user_uid" "$work/x2"
    local row home xdg folder answer status holds
    for row in "${rows[@]}"; do
        IFS='|' read -r home xdg folder answer status holds <<<"$row"
        if [[ "$xdg" == - ]]; then start_user "$home"; else start_user "$home" "XDG_DATA_HOME=$xdg"; fi
        if [[ "$answer" != - ]]; then
            wait_for 30 asks || fail "[$home] no question for a new database"
            joined_shows "Mindbell is looking for stuff in $folder sub-directory" ||
                fail "[$home] the dialogue does not name $folder"
            keys "$answer"
        fi
        if [[ "$status" == 0 && "$answer" == y ]]; then
            wait_for 30 line_shows 2 'Esc=Exit.' || fail "[$home] the main screen did not appear"
            keys Escape
        fi
        wait_for 30 mbell_ended || fail "[$home] mbell did not end"
        [[ "$(mbell_status)" == "$status" ]] || fail "[$home] mbell ended with $(mbell_status), not $status"
        if [[ "$status" != 0 ]]; then
            joined_shows "Runtime error $status at " || fail "[$home] no run-time error line on the screen"
        fi
        if [[ "$holds" == none ]]; then
            [[ ! -e "$folder" ]] || fail "[$home] $folder was made"
            [[ -z "$(ls -A "$home")" ]] || fail "[$home] files were made in the home: $(ls -A "$home")"
        else
            [[ -d "$folder" ]] || fail "[$home] $folder was not made"
            [[ "$(cd "$folder" && echo $(ls -A))" == "$holds" ]] ||
                fail "[$home] $folder holds \"$(ls -A "$folder")\", not \"$holds\""
        fi
    done
    [[ "$(stat -c %a "$h1/.local" "$h1/.local/share" "$h1/.local/share/mindbell" | tr '\n' ' ')" == "700 700 700 " ]] ||
        fail "the folders made are not 0700: $(stat -c '%n %a' "$h1/.local" "$h1/.local/share" "$h1/.local/share/mindbell")"

    # A day's use: a weekly message added, a help page, the agenda.
    start_user "$h1"
    wait_for 30 line_shows 2 'Esc=Exit.' || fail "the main screen did not appear on the second start"
    keys M
    wait_for 30 line_shows 2 "Wednesday 12-15-1993" || fail "the add screen's header did not appear"
    keys W
    wait_for 30 line_shows 2 "Adding weekly message." || fail "W did not start a weekly message"
    keys -l W
    keys Enter
    wait_for 30 line_shows 21 "How many times do you want to be reminded" || fail "no question for the reminders"
    keys Enter
    wait_for 30 line_shows 21 "Enter message to be stored." || fail "no question for the text"
    keys -l "Team meeting"
    keys Enter
    wait_for 30 eval '! line_shows 2 "Adding weekly"' || fail "the add screen was not drawn afresh"
    keys Escape
    wait_for 30 line_shows 6 "Team meeting" || fail "the message is not on the main screen"
    keys H
    wait_for 30 shows "The main screen" || fail "the help page from /usr/share/mindbell did not appear"
    keys Escape
    wait_for 30 line_shows 6 "Team meeting" || fail "the main screen did not come back from the help"
    keys Escape
    wait_for 30 mbell_ended || fail "mbell did not end on Esc"
    [[ "$(mbell_status)" == 0 ]] || fail "mbell ended with $(mbell_status)"
    for file in help.dat saywhat.dat; do
        [[ ! -e "$h1/.local/share/mindbell/$file" ]] || fail "$file was copied into the user's folder"
    done
    agenda_lists_message() {
        (cd "$work/elsewhere" && as_user "$h1" /usr/bin/mbell --list >"$work/out" 2>"$work/err") ||
            fail "mbell --list failed: $(cat "$work/err")"
        grep -qF "Team meeting" "$work/out" || fail "$1: the agenda does not list the message: $(cat "$work/out")"
    }
    agenda_lists_message "after adding"
    # The iCalendar helper, out of the PATH, finds the same folder.
    (cd "$work/elsewhere" && as_user "$h1" /usr/bin/mbell --export - >"$work/export.ics" 2>"$work/err") ||
        fail "mbell --export failed: $(cat "$work/err")"
    grep -qF "SUMMARY:Team meeting" "$work/export.ics" || fail "the export lacks the message: $(cat "$work/export.ics")"

    as_user "$h1" man -P cat mbell >"$work/man.out" 2>"$work/man.err" || fail "man mbell failed: $(cat "$work/man.err")"
    grep -q "^NAME" "$work/man.out" || fail "man mbell showed: $(head -5 "$work/man.out")"

    # The upgrade keeps every user's folder as it is.
    local before
    before="$(snapshot)"
    dpkg -i "$work/v2/mindbell_${version}-2_${arch}.deb" >"$work/dpkg.out" 2>&1 ||
        fail "the upgrade failed: $(cat "$work/dpkg.out")"
    [[ "$(dpkg-query -W -f '${Version}' mindbell)" == "$version-2" ]] || fail "the upgrade did not install $version-2"
    [[ "$(snapshot)" == "$before" ]] || fail "the upgrade changed a user's files"
    agenda_lists_message "after the upgrade"
    before="$(snapshot)"

    # The purge leaves them too, and /home.
    dpkg --purge mindbell >"$work/dpkg.out" 2>&1 || fail "the purge failed: $(cat "$work/dpkg.out")"
    [[ ! -e /usr/bin/mbell && ! -e /usr/share/mindbell ]] || fail "the purge left the package's files"
    [[ "$(snapshot)" == "$before" ]] || fail "the purge changed a user's files"
    [[ "$(ls -laR /home 2>&1)" == "$home_before" ]] || fail "the package's install, upgrade or purge changed /home"
    tm kill-server >/dev/null 2>&1 || true
}

if [[ "${3:-}" == inside ]]; then
    version="$4"
    arch="$5"
    inside "$@"
    exit 0
fi

# ---- on the machine: build, look at the package, then the view above ----
[[ "$(id -u)" == 0 ]] || { echo "SKIP: installing the package into a throwaway view needs root"; exit 77; }
e2e_require dpkg-buildpackage dh fakeroot lintian git unshare setpriv man
unshare --mount true 2>/dev/null || { echo "SKIP: no mount namespaces here"; exit 77; }
e2e_begin mbdeb
chmod 755 "$work"
mkdir -m 755 "$work/elsewhere"

version="$(sed -n 's/^project(mindbell VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")"
arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
deb="$work/v1/mindbell_${version}-1_${arch}.deb"
bash "$src/scripts/package" --working-tree "$work/v1" >"$work/package.out" 2>&1 ||
    fail "scripts/package failed: $(tail -40 "$work/package.out")"
[[ -f "$deb" ]] || fail "scripts/package made no $deb: $(tail -5 "$work/package.out")"
bash "$src/scripts/package" --working-tree --revision 2 "$work/v2" >"$work/package2.out" 2>&1 ||
    fail "scripts/package --revision 2 failed: $(tail -40 "$work/package2.out")"

lintian --profile debian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 ||
    fail "lintian on the .deb: $(cat "$work/lintian.out")"

# What the package holds, and nothing else.
expected="./usr/bin/mbell
./usr/bin/mbinst
./usr/bin/mbpath
./usr/libexec/mindbell/mbell-ical
./usr/share/doc/mindbell/changelog.Debian.gz
./usr/share/doc/mindbell/copyright
./usr/share/lintian/overrides/mindbell
./usr/share/man/man1/mbell.1.gz
./usr/share/man/man1/mbinst.1.gz
./usr/share/man/man1/mbpath.1.gz
./usr/share/mindbell/help.dat
./usr/share/mindbell/saypnt.dat
./usr/share/mindbell/saywhat.dat"
# Each helper program the build makes (mbell-notify, say) goes with mbell-ical.
for helper in "$build"/mbell-*; do
    [[ -x "$helper" && "$(basename "$helper")" != mbell-ical ]] || continue
    expected+=$'\n'"./usr/libexec/mindbell/$(basename "$helper")"
done
files="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
[[ "$files" == "$(sort <<<"$expected")" ]] || fail "the package holds:
$files"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/mbell >"$work/mbell.packaged"
[[ "$(od -An -c -j 7280 -N 4 "$work/mbell.packaged")" == '   2   Z   A   P' ]] ||
    fail "the packaged mbell's slot is not at byte 7280 as delivered"
# libasound2 is recommended where mbell runs without it (it opens the
# library at its first tone); a build that links it depends on it.
if readelf -d "$work/mbell.packaged" | grep -q 'NEEDED.*libasound'; then
    dpkg-deb -f "$deb" Depends | grep -qw libasound2 || fail "mbell links libasound, which is not a dependency"
else
    dpkg-deb -f "$deb" Recommends | grep -qw libasound2 || fail "libasound2 is not recommended"
fi
dpkg-deb -f "$deb" Depends | grep -qw libc6 || fail "the dependencies were not computed: $(dpkg-deb -f "$deb" Depends)"
# No maintainer script: nothing runs at install, upgrade or removal that
# could reach a user's folder.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort | tr '\n' ' ' | grep -qxF './ ./control ./md5sums ' ||
    fail "the package has maintainer scripts: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t)"

machine_before="$(ls -l /usr/bin/mbell 2>&1; dpkg-query -W -f '${Status} ${Version}\n' mindbell 2>&1 || true)"
unshare --mount --propagation private bash "${BASH_SOURCE[0]}" "$build" "$src" inside "$version" "$arch" "$work" ||
    exit 1
machine_after="$(ls -l /usr/bin/mbell 2>&1; dpkg-query -W -f '${Status} ${Version}\n' mindbell 2>&1 || true)"
[[ "$machine_after" == "$machine_before" ]] || fail "the machine's own system changed: $machine_after"

echo "debian package: passed"
