#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Pelmora need. Safe to run again:
# it installs only what is missing.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6dbus6 libsqlite3-dev libsndfile1-dev libpulse-dev libxcb1-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev sqlite3 xvfb xauth xdotool x11-utils trayer imagemagick
    # a private message bus for the power tests (they never reach the machine's own)
    dbus-daemon
    # a private sound server for the sound tests (a null output: nothing is heard)
    pulseaudio
    # the fonts the programs map their Windows font names to
    fonts-liberation fonts-dejavu-core
    # the desktop's opener for the Manager's links (mail addresses and web pages)
    xdg-utils
    # Qt's platform plugin for Wayland sessions
    qt6-wayland
    # the install tests: the validators of desktop entries, AppStream metadata and man pages
    desktop-file-utils appstream mandoc
    # the Wayland end-to-end test: a headless compositor, a bar with a tray, screenshots, typing
    sway waybar grim wtype
    # the accessibility test: the accessibility bus and a client that reads it as a screen reader does
    at-spi2-core gir1.2-atspi-2.0 python3-gi
    # the Windows check: the MinGW-w64 cross compiler, GoogleTest's sources to build with it, and Wine
    # (64-bit only: wine64 runs the tests without the i386 architecture)
    g++-mingw-w64-x86-64-posix googletest wine wine64
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            # Nobody here can install them: say what is missing and how root installs it.
            {
                echo "setup.sh: these Debian packages are missing: ${missing[*]}"
                echo "Install them as root, then run this again:"
                echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
            } >&2
            exit 1
        fi
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
