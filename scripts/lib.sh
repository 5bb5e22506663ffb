# shellcheck shell=bash
# Shared by the scripts in this folder (sourced, not run).

# The checkout's root, whatever the caller's current directory.
MB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

mb_say() { printf '%s\n' "$*" >&2; }
mb_die() { mb_say "$*"; exit 1; }

# True when the Debian package is installed (or, without dpkg, when `probe`,
# a file the package ships, exists).
mb_have_package() {
    local package="$1" probe="$2"
    if command -v dpkg-query >/dev/null 2>&1; then
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'
    else
        [[ -e "$probe" ]]
    fi
}

# The major version of clang++, or Debian 12's (14) before it is installed.
mb_clang_major() {
    local version
    version="$(clang++ -dumpversion 2>/dev/null)" || version=14
    printf '%s\n' "${version%%.*}"
}

# Installs with apt-get whatever is missing; does nothing (and needs no
# network) when all is there. `build`: what building and running the programs
# needs, and no more (scripts/run: a user's machine gets no test servers).
# `test`: also every tool the tests use. `clang`: the test tools, clang++ and
# its libFuzzer and sanitizer runtimes (which the clang package only
# recommends). `package`: what scripts/package needs beside `build`.
# Usage: mb_ensure_tools build|package|test|clang
mb_ensure_tools() {
    local mode="${1:?usage: mb_ensure_tools build|package|test|clang}"
    local missing=()
    command -v cmake >/dev/null 2>&1 || missing+=(cmake)
    command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
    command -v g++ >/dev/null 2>&1 || missing+=(g++)
    mb_have_package libncurses-dev /usr/include/ncursesw/curses.h || missing+=(libncurses-dev)
    mb_have_package libasound2-dev /usr/include/alsa/asoundlib.h || missing+=(libasound2-dev)  # tones on the sound card
    mb_have_package pkg-config /usr/bin/pkg-config || missing+=(pkg-config)
    mb_have_package libical-dev /usr/include/libical/ical.h || missing+=(libical-dev)  # iCalendar in and out
    mb_have_package libnotify-dev /usr/include/libnotify/notify.h || missing+=(libnotify-dev)  # the desktop notification
    if [[ "$mode" != build ]]; then
        # The Debian package (scripts/package and its test)
        command -v git >/dev/null 2>&1 || missing+=(git)
        command -v dpkg-buildpackage >/dev/null 2>&1 || missing+=(dpkg-dev)
        # dpkg-buildpackage checks for build-essential itself, beyond Build-Depends
        mb_have_package build-essential /usr/share/build-essential/list || missing+=(build-essential)
        command -v dh >/dev/null 2>&1 || missing+=(debhelper)
        command -v fakeroot >/dev/null 2>&1 || missing+=(fakeroot)
        command -v lintian >/dev/null 2>&1 || missing+=(lintian)
    fi
    if [[ "$mode" == test || "$mode" == clang ]]; then
        command -v man >/dev/null 2>&1 || missing+=(man-db)  # the installed package's man pages
        command -v unshare >/dev/null 2>&1 || missing+=(util-linux)  # the package test's throwaway view of the system
        mb_have_package libgtest-dev /usr/include/gtest/gtest.h || missing+=(libgtest-dev)
        command -v tmux >/dev/null 2>&1 || missing+=(tmux)
        command -v python3 >/dev/null 2>&1 || missing+=(python3)  # end-to-end test fixtures
        mb_have_package python3-icalendar /usr/lib/python3/dist-packages/icalendar || missing+=(python3-icalendar)  # reads the export back in tests
        mb_have_package python3-recurring-ical-events /usr/lib/python3/dist-packages/recurring_ical_events.py || missing+=(python3-recurring-ical-events)  # lists a synced series as another client shows it
        command -v curl >/dev/null 2>&1 || missing+=(curl)  # a phone's CalDAV requests in the sync tests
        command -v calcurse >/dev/null 2>&1 || missing+=(calcurse)  # a real client's iCalendar in tests, and the bench's yardstick
        command -v radicale >/dev/null 2>&1 || missing+=(radicale)  # the CalDAV server of the sync tests
        command -v vdirsyncer >/dev/null 2>&1 || missing+=(vdirsyncer)  # carries the sync folder to it
        command -v mandoc >/dev/null 2>&1 || missing+=(mandoc)  # lints the man pages
        mb_have_package cups /usr/sbin/cupsd || missing+=(cups)  # the printing test's own spooler
        mb_have_package printer-driver-cups-pdf /usr/lib/cups/backend/cups-pdf || missing+=(printer-driver-cups-pdf)  # its PDF queue
        command -v pdftotext >/dev/null 2>&1 || missing+=(poppler-utils)  # reads the PDF back
        command -v dbus-daemon >/dev/null 2>&1 || missing+=(dbus-daemon)  # the notification tests' private session bus
        mb_have_package python3-dbusmock /usr/lib/python3/dist-packages/dbusmock || missing+=(python3-dbusmock)  # its notification service
        command -v desktop-file-validate >/dev/null 2>&1 || missing+=(desktop-file-utils)  # checks the autostart entry
        command -v strace >/dev/null 2>&1 || missing+=(strace)  # kills the import and export at each write in tests
    fi
    if [[ "$mode" == clang ]]; then
        command -v clang++ >/dev/null 2>&1 || missing+=(clang)
        local clang_major
        clang_major="$(mb_clang_major)"
        mb_have_package "libclang-rt-$clang_major-dev" "/usr/lib/llvm-$clang_major/lib/clang" ||
            missing+=("libclang-rt-$clang_major-dev")
    fi
    ((${#missing[@]} == 0)) && return 0

    mb_say "Installing missing packages: ${missing[*]}"
    command -v apt-get >/dev/null 2>&1 || mb_die "apt-get not found; please install: ${missing[*]}"
    local sudo=()
    if [[ "$(id -u)" != 0 ]]; then
        command -v sudo >/dev/null 2>&1 || mb_die "not root and no sudo; please install: ${missing[*]}"
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures (once with Ninja; an existing build dir keeps its generator).
# Usage: mb_configure BUILD_DIR [cmake -D options...]
mb_configure() {
    local dir="$1"
    shift
    local generator=()
    [[ -f "$dir/CMakeCache.txt" ]] || generator=(-G Ninja)
    cmake -S "$MB_ROOT" -B "$dir" "${generator[@]}" "$@"
}

# Configures and builds. Usage: mb_build BUILD_DIR [cmake -D options...]
mb_build() {
    mb_configure "$@"
    cmake --build "$1" --parallel "$(nproc)"
}

# Configures like mb_build and builds only the given targets.
# Usage: mb_build_targets BUILD_DIR TARGET... -- [cmake -D options...]
mb_build_targets() {
    local dir="$1"
    shift
    local targets=()
    while (($# > 0)) && [[ "$1" != -- ]]; do
        targets+=("$1")
        shift
    done
    (($# > 0)) && shift
    mb_configure "$dir" "$@"
    cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]}"
}
