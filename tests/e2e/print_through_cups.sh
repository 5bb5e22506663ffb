#!/usr/bin/env bash
# End to end through a real spooler: a private CUPS scheduler (cupsd) in the
# test's folder, listening on a socket there, with one cups-pdf queue that
# writes its PDFs there too. mbell, installed by scripts/install and mbinst,
# gets four messages through its add screen and prints its main screen with
# P twice: first into a file (MBELL_PRINTER), which gives the lines as sent,
# then by the default path (MBELL_PRINTER unset: lp, pointed at the private
# scheduler by CUPS_SERVER). pdftotext reads the PDF back: the same lines,
# in the same order, with nothing added.
#
# Nothing outside the folder is touched. cups-pdf reads its settings only
# from /etc/cups, so the scheduler runs in a private mount namespace where
# the folder's own settings stand in for /etc/cups; the machine's CUPS and
# its /etc/cups stay as they are, and are not even seen by the test's one.
#
# Usage: print_through_cups.sh BUILD_DIR SOURCE_DIR
# Exit 0 passed, 1 failed, 77 skipped (where cupsd cannot run).
set -euo pipefail
build="$1"
src="$2"

skip() { echo "SKIP: $*"; exit 77; }
for tool in cupsd lp lpadmin lpstat pdftotext unshare python3; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (cups, printer-driver-cups-pdf, poppler-utils)"
done
backend=/usr/lib/cups/backend/cups-pdf
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
[[ -x "$backend" && -r "$ppd" ]] || skip "cups-pdf is not installed (printer-driver-cups-pdf)"
[[ -d /etc/cups ]] || skip "/etc/cups is missing, so cups-pdf has no place for its settings"
# The scheduler runs the cups-pdf backend (mode 0700, root's) only as root.
[[ "$(id -u)" == 0 ]] || skip "cupsd runs the cups-pdf backend only as root"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mbp
# lpadmin and pdftotext make temporary files: here, not in /tmp.
mkdir "$work/tmp"
export TMPDIR="$work/tmp"

cups="$work/cups"
cupsd_pid=""
stop_cups() {
    if [[ -n "$cupsd_pid" ]]; then
        kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
    fi
}
trap 'stop_cups; e2e_cleanup' EXIT

fail_cups() {
    echo "--- cupsd error_log (last lines) ---" >&2
    tail -n 40 "$cups/log/error_log" >&2 2>/dev/null || true
    fail "$@"
}

# ---- The private scheduler --------------------------------------------------

mkdir -p "$cups"/{etc,spool,tmp,state,cache,log,pdf,pdf-spool,home}
# The filters run as the user lp: they need a way into the folder, and a
# temporary folder they may write.
chmod 0711 "$work"
chmod 0755 "$cups"
chmod 1777 "$cups/tmp"
cat >"$cups/etc/cups-files.conf" <<EOF
ServerRoot $cups/etc
RequestRoot $cups/spool
TempDir $cups/tmp
StateDir $cups/state
CacheDir $cups/cache
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
Printcap $cups/state/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
SystemGroup root
FileDevice No
EOF
cat >"$cups/etc/cupsd.conf" <<EOF
Listen $cups/cups.sock
LogLevel debug
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
# Read as /etc/cups/cups-pdf.conf inside the namespace.
cat >"$cups/etc/cups-pdf.conf" <<EOF
Out $cups/pdf
AnonDirName $cups/pdf
Spool $cups/pdf-spool
GSTmp $cups/tmp
Log $cups/log
Grp root
EOF

# What cups-pdf would write by default, looked at again at the end.
touch "$work/started"
outside=(/var/spool/cups-pdf /var/log/cups /root/PDF)

namespace_ok="$(unshare --mount --propagation private sh -c 'mount --bind "$1" /etc/cups && echo yes' sh "$cups/etc" 2>&1 || true)"
[[ "$namespace_ok" == yes ]] ||
    skip "no private mount namespace (unshare --mount: $namespace_ok); cups-pdf reads its settings only from /etc/cups and would write outside the test's folder"

unshare --mount --propagation private sh -c \
    'mount --bind "$1/etc" /etc/cups && exec cupsd -f -c "$1/etc/cupsd.conf" -s "$1/etc/cups-files.conf"' \
    sh "$cups" >"$cups/log/cupsd.out" 2>&1 &
cupsd_pid=$!

export CUPS_SERVER="$cups/cups.sock"
scheduler_up() { lpstat -r 2>/dev/null | grep -q 'is running'; }
scheduler_up_or_gone() { scheduler_up || ! kill -0 "$cupsd_pid" 2>/dev/null; }
wait_for 30 scheduler_up_or_gone || true
if ! scheduler_up; then
    kill -0 "$cupsd_pid" 2>/dev/null || skip "cupsd cannot run here: $(tail -n 5 "$cups/log/cupsd.out" "$cups/log/error_log" 2>/dev/null | tr '\n' ' ')"
    fail_cups "the private cupsd did not answer on $CUPS_SERVER"
fi
# The poppler renderer keeps the text of the PDF readable (Ghostscript's
# would turn it into glyphs without their characters).
lpadmin -p mbpdf -E -v cups-pdf:/ -P "$ppd" -o pdftops-renderer-default=pdftocairo 2>>"$cups/log/lpadmin.out" ||
    fail_cups "lpadmin could not add the cups-pdf queue: $(cat "$cups/log/lpadmin.out")"
lpadmin -d mbpdf 2>>"$cups/log/lpadmin.out" || fail_cups "lpadmin could not make the queue the default"

# ---- The installation and its messages --------------------------------------

inst="$work/inst"
bash "$src/scripts/install" --build "$build" "$inst" >/dev/null
(cd "$inst" && ./mbinst) >"$work/mbinst.out" || fail "mbinst failed: $(cat "$work/mbinst.out")"

# A fresh tmux session for each start; a second session keeps the server up.
tm -f /dev/null new-session -d -s keep "exec sleep 600"
# start_mbell ENV...: mbell in the installation with today pinned, its exit
# code into $work/status.
start_mbell() {
    rm -f "$work/status"
    tm kill-session -t mb >/dev/null 2>&1 || true
    tm new-session -d -s mb -x 80 -y 25 \
        "cd '$work' && env -u MBELL_PRINTER -u LPDEST -u PRINTER HOME='$cups/home' TERM=screen LC_ALL=C.UTF-8 MBELL_TODAY=1993-12-15 MBELL_SOUND=off $* '$inst/mbell'; echo \$? >'$work/status'; exec sleep 600"
    wait_for 30 shows "Wednesday 12-15-1993" || fail "the main screen did not show"
}
keys() { tm send-keys -t mb "$@"; }
row_shows() { pane | sed -n "$1p" | grep -qF -- "$2"; }
ended() { [[ -s "$work/status" ]]; }

# add KIND DATE ADVANCE TEXT: one message through the add screen; with an
# ADVANCE other than 0, one reminder that many days before the date.
add() {
    local kind="$1" date="$2" advance="$3" text="$4"
    keys "$kind"
    wait_for 10 row_shows 2 "Adding" || fail "M $kind did not start adding"
    if [[ "$kind" != N ]]; then
        [[ -n "$date" ]] && keys -l "$date"
        keys Enter
        wait_for 10 row_shows 21 "How many times" || fail "the date $date was not taken"
        if [[ "$advance" == 0 ]]; then
            keys Enter
        else
            keys -l 1
            keys Enter
            wait_for 10 row_shows 21 "How many days in advance" || fail "no question of days in advance"
            keys -l "$advance"
            keys Enter
        fi
    fi
    wait_for 10 row_shows 21 "Enter message to be stored." || fail "no text asked for"
    keys -l "$text"
    keys Enter
    wait_for 10 row_shows 2 "Add Message." || fail "the add screen did not come back after \"$text\""
}

long_text="Renew the passport at the town hall, bring two photographs and the old passport; the office closes at noon on Fridays."
long_text="${long_text:0:119}"

start_mbell MBELL_PRINTER="'$work/direct.txt'"
keys M
wait_for 10 row_shows 2 "Add Message." || fail "M did not open the add screen"
add N "" 0 "Buy milk and bread"
add O "" 0 "Dentist at nine"
add W SA 3 "Choir practice"
add O 12/15 0 "$long_text"
keys Escape
wait_for 10 row_shows 2 "Esc=Exit." || fail "Esc did not lead back to the main screen"
keys P
wait_for 10 test -s "$work/direct.txt" || fail "P printed nothing into the file"
keys Escape
wait_for 30 ended || fail "mbell did not end on Esc"
[[ "$(cat "$work/status")" == 0 ]] || fail "mbell ended with $(cat "$work/status")"

# The lines as sent: each ends in CR LF; the weekly one is Saturday's.
tr -d '\r' <"$work/direct.txt" >"$work/sent.txt"
grep -qxF "=====Weekly message for Satrday 12-18-1993.=====" "$work/sent.txt" ||
    fail "the print into the file lacks the weekly header: $(cat "$work/sent.txt")"
grep -qxF "${long_text:59:59}" "$work/sent.txt" || fail "the print into the file lacks the long text's second line"
(($(wc -l <"$work/sent.txt") == 3 + 4 * 4)) || fail "the print into the file has $(wc -l <"$work/sent.txt") lines"

# ---- The same print through the spooler -------------------------------------

# A default destination in the machine's own lp settings would win over the
# scheduler's; name the queue then, as a user would.
[[ -e /etc/cups/lpoptions ]] && export LPDEST=mbpdf
start_mbell CUPS_SERVER="'$CUPS_SERVER'" ${LPDEST:+LPDEST=$LPDEST}
keys P
printed() { compgen -G "$cups/pdf/*.pdf" >/dev/null && [[ -z "$(lpstat -o mbpdf 2>/dev/null)" ]]; }
wait_for 60 printed || fail_cups "no PDF from the spooler: $(ls -la "$cups/pdf"; lpstat -W all -o mbpdf 2>&1)"
keys Escape
wait_for 30 ended || fail "mbell did not end on Esc after printing through the spooler"
[[ "$(cat "$work/status")" == 0 ]] || fail "mbell ended with $(cat "$work/status") after printing through the spooler"

pdfs=("$cups"/pdf/*.pdf)
((${#pdfs[@]} == 1)) || fail "${#pdfs[@]} PDFs for one print: ${pdfs[*]}"
pdftotext -layout "${pdfs[0]}" "$work/read.txt" || fail "pdftotext could not read ${pdfs[0]}"

# Page layout is the spooler's: the PDF holds the text at its positions, and
# pdftotext reads a run of blanks inside a line back only roughly, so those
# are compared as single blanks, and lines without their trailing blanks
# (the blanks that lead a line, as in the centred saying, come back as
# sent). The form feed that ends the page, and the empty lines after the
# last one, are the page's.
normalise() {
    sed -e 's/\f//g' -e 's/\([^ ]\)  */\1 /g' -e 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}
normalise <"$work/sent.txt" >"$work/sent.norm"
normalise <"$work/read.txt" >"$work/read.norm"
diff -u "$work/sent.norm" "$work/read.norm" >"$work/diff" ||
    fail "the PDF does not hold the lines sent:
$(cat "$work/diff")"

# Nothing written where cups-pdf would write without its settings.
for p in "${outside[@]}"; do
    if [[ -e "$p" ]] && [[ -n "$(find "$p" -newer "$work/started" -print -quit 2>/dev/null)" ]]; then
        fail "something was written in $p: $(find "$p" -newer "$work/started")"
    fi
done

echo "print through cups: passed"
