#!/usr/bin/env bash
# mbpath --login from an installation, under a temporary HOME: a new login
# shell (sh -l and bash -l, started with nothing but HOME in the
# environment) lists the coming days' messages after the user's own lines
# and is silent once the installation is gone; the autostart entry passes
# desktop-file-validate; --no-login leaves ~/.profile byte for byte as it
# was and the login shell as before.
# Usage: login_shell.sh BUILD_DIR SOURCE_DIR   (exit 77: a tool missing)
set -euo pipefail
build="$1"
src="$2"

# shellcheck source=tests/e2e/common.bash
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
e2e_begin mbl
e2e_require desktop-file-validate python3

inst="$work/inst"
e2e_install "$inst"
(cd "$inst" && MBELL_TODAY=1993-12-15 ./mbinst >/dev/null) || fail "mbinst failed"
python3_e2e - "$inst/mess-of-.d8a" <<'PY' || fail "the database could not be written"
import sys
from mbfiles import day_number as d, message
with open(sys.argv[1], "wb") as f:
    f.write(message(1, 0, "Buy milk") + message(2, d("1993-12-17"), "Dentist"))
PY
# A home of its own: the one of every end-to-end test holds what
# scripts/install put there.
home="$work/login-home"
mkdir "$home"
printf 'echo "hello from the profile"\n' >"$home/.profile"
cp "$home/.profile" "$work/profile.before"

(cd "$inst" && env -u XDG_CONFIG_HOME HOME="$home" XDG_CURRENT_DESKTOP=test ./mbpath --login >"$work/out" 2>"$work/err") ||
    fail "mbpath --login failed: $(cat "$work/out" "$work/err")"
entry="$home/.config/autostart/mindbell.desktop"
[[ -f "$entry" ]] || fail "no autostart entry: $(cat "$work/out")"
desktop-file-validate "$entry" >"$work/validate" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate")"
[[ ! -s "$work/validate" ]] || fail "desktop-file-validate said: $(cat "$work/validate")"
grep -qxF "Exec=\"$inst/mbell\" --notify" "$entry" || fail "the entry runs otherwise: $(cat "$entry")"

agenda="$(printf '%s\n' "hello from the profile" "                Buy milk" "1993-12-17 Fri  Dentist")"
shells=(sh)
command -v bash >/dev/null 2>&1 && shells+=(bash)
for shell in "${shells[@]}"; do
    shown="$(cd / && env -i HOME="$home" MBELL_TODAY=1993-12-15 "$shell" -l </dev/null 2>&1)" ||
        fail "$shell -l failed: $shown"
    [[ "$shown" == "$agenda" ]] || fail "$shell -l showed: $shown"
done

# A second run changes nothing.
before="$(cd "$home" && find . -printf '%p %s %m %i %T@\n' | sort)"
(cd "$inst" && env -u XDG_CONFIG_HOME HOME="$home" XDG_CURRENT_DESKTOP=test ./mbpath --login >/dev/null 2>&1) ||
    fail "the second mbpath --login failed"
[[ "$(cd "$home" && find . -printf '%p %s %m %i %T@\n' | sort)" == "$before" ]] || fail "a second run changed files"

# The installation gone: the login shell stays silent.
mv "$inst" "$work/moved"
shown="$(cd / && env -i HOME="$home" sh -l </dev/null 2>&1)" || fail "sh -l failed without the installation: $shown"
[[ "$shown" == "hello from the profile" ]] || fail "sh -l without the installation showed: $shown"
mv "$work/moved" "$inst"

(cd "$inst" && env -u XDG_CONFIG_HOME HOME="$home" ./mbpath --no-login >"$work/out" 2>"$work/err") ||
    fail "mbpath --no-login failed: $(cat "$work/out" "$work/err")"
cmp -s "$home/.profile" "$work/profile.before" || fail "~/.profile after --no-login: $(cat -A "$home/.profile")"
[[ ! -e "$entry" ]] || fail "the autostart entry is still there"
shown="$(cd / && env -i HOME="$home" MBELL_TODAY=1993-12-15 sh -l </dev/null 2>&1)"
[[ "$shown" == "hello from the profile" ]] || fail "sh -l after --no-login showed: $shown"

echo "login shell: passed"
