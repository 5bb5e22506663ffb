#!/usr/bin/env bash
# scripts/install over an installation: programs and help.dat are replaced,
# the user's messages, settings, deck and archive never are; saywhat.dat is
# replaced only while the user's deck stays valid for it.
# Usage: install_keeps_user_state.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
src="$2"

work="$(mktemp -d /tmp/mbis.XXXXXX)"
trap 'rm -rf -- "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# scripts/install links ~/.local/bin/mbell: a home of the test's own.
export HOME="$work/home"

# A build dir of our own whose data files the test controls.
fake="$work/build"
mkdir -p "$fake/data"
ln -s "$build/mbell" "$fake/mbell"
ln -s "$build/mbell-ical" "$fake/mbell-ical"
ln -s "$build/mbinst" "$fake/mbinst"
ln -s "$build/mbpath" "$fake/mbpath"
# saywhat.dat of N 81-byte records; saypnt.dat: remaining, then a deck.
sayings() { head -c $(($1 * 81)) /dev/zero | tr '\0' "$2" >"$3"; }
deck() {
    local file="$1"
    shift
    # shellcheck disable=SC2059 # the format is the bytes themselves
    printf "$(printf '\\x%02x\\x00' "$@")" >"$file"
}
sayings 10 a "$fake/data/saywhat.dat"
deck "$fake/data/saypnt.dat" 3 7 8 9
printf 'HELP-1' >"$fake/data/help.dat"

dir="$work/i"
install_it() { bash "$src/scripts/install" --build "$fake" "$dir" >/dev/null; }

# First install: everything arrives.
install_it
for f in mbell mbell-ical mbinst mbpath help.dat saywhat.dat saypnt.dat archive.txt; do
    [[ -f "$dir/$f" ]] || fail "$f not installed"
done
[[ ! -e "$dir/mess-of-.d8a" && ! -e "$dir/stat.inf" ]] || fail "data files are mbinst's to make"
cmp -s "$dir/saypnt.dat" "$fake/data/saypnt.dat" || fail "first deck not installed"
cmp -s "$dir/saywhat.dat" "$fake/data/saywhat.dat" || fail "first sayings not installed"
[[ ! -s "$dir/archive.txt" ]] || fail "archive.txt is not empty"

# The user's state, then a new version whose sayings the deck still fits.
printf 'messages' >"$dir/mess-of-.d8a"
printf '\0\0\0\0\0\0\x09\0\x96\0\0\xe4\x7e\x15\x01' >"$dir/stat.inf"
deck "$dir/saypnt.dat" 2 9 1 0
printf 'archived\r\n' >"$dir/archive.txt"
cp "$dir/mess-of-.d8a" "$dir/stat.inf" "$dir/saypnt.dat" "$dir/archive.txt" "$work/"
sayings 10 b "$fake/data/saywhat.dat"
printf 'HELP-2' >"$fake/data/help.dat"
install_it
for f in mess-of-.d8a stat.inf saypnt.dat archive.txt; do
    cmp -s "$dir/$f" "$work/$f" || fail "$f was overwritten"
done
cmp -s "$dir/help.dat" "$fake/data/help.dat" || fail "help.dat not replaced"
cmp -s "$dir/saywhat.dat" "$fake/data/saywhat.dat" || fail "saywhat.dat not replaced though the deck fits"

# Fewer sayings than the deck names: the installed saywhat.dat stays.
cp "$dir/saywhat.dat" "$work/saywhat.dat"
sayings 8 c "$fake/data/saywhat.dat"
install_it 2>/dev/null
cmp -s "$dir/saywhat.dat" "$work/saywhat.dat" || fail "saywhat.dat replaced under a deck that names saying 9"
# Same when only the current saying (stat.inf says 9) is out of range.
deck "$dir/saypnt.dat" 2 1 2 3
install_it 2>/dev/null
cmp -s "$dir/saywhat.dat" "$work/saywhat.dat" || fail "saywhat.dat replaced under the current saying 9"

# Still saying 9, but the user's saywhat.dat is gone: mbell could not start
# without one, so the new one goes in, and the deck and settings stay.
rm "$dir/saywhat.dat"
cp "$dir/saypnt.dat" "$dir/stat.inf" "$work/"
install_it 2>/dev/null
cmp -s "$dir/saywhat.dat" "$fake/data/saywhat.dat" || fail "a missing saywhat.dat was not installed"
cmp -s "$dir/saypnt.dat" "$work/saypnt.dat" || fail "saypnt.dat was overwritten"
cmp -s "$dir/stat.inf" "$work/stat.inf" || fail "stat.inf was overwritten"

# No help pages built: an existing help.dat stays; a missing one becomes 19
# blank pages.
rm "$fake/data/help.dat"
install_it 2>/dev/null
[[ "$(cat "$dir/help.dat")" == HELP-2 ]] || fail "help.dat replaced by blank pages"
rm "$dir/help.dat"
install_it 2>/dev/null
[[ "$(stat -c %s "$dir/help.dat")" == $((19 * 1660)) ]] || fail "blank help.dat is not 19 pages"

# What mbinst recorded in mbell survives a new mbell while it names this
# directory (so scripts/run need not run mbinst again); a slot naming another
# directory (an installation moved here) is not carried over.
slot() { dd if="$dir/mbell" bs=1 skip=7281 count=50 status=none; }
(cd "$dir" && ./mbinst >/dev/null)
recorded="$(printf '%-50s' "$(cd "$dir" && pwd -P)")"
[[ "$(slot)" == "$recorded" ]] || fail "mbinst did not record the directory"
install_it 2>/dev/null
[[ "$(slot)" == "$recorded" ]] || fail "a new mbell lost the recorded directory: \"$(slot)\""
printf '%-50s' /somewhere/else | dd of="$dir/mbell" bs=1 seek=7281 conv=notrunc status=none
install_it 2>/dev/null
[[ "$(slot)" == "ZAP$(printf '%47s' '')" ]] || fail "a slot naming another directory was carried over: \"$(slot)\""

# A directory longer than 50 characters is refused before anything is made.
long="$work/$(printf 'd%.0s' $(seq 1 60))"
if bash "$src/scripts/install" --build "$fake" "$long" 2>/dev/null; then fail "a long directory was accepted"; fi
[[ ! -e "$long" ]] || fail "the long directory was created"
# The limit is 50 bytes: a name of fewer characters may still be longer.
wide="$(cd "$work" && pwd -P)/$(printf '\xc3\xa9%.0s' $(seq 1 30))"
if LC_ALL=C.UTF-8 bash "$src/scripts/install" --build "$fake" "$wide" 2>/dev/null; then
    fail "a directory of more than 50 bytes was accepted"
fi

echo "install keeps user state: passed"
