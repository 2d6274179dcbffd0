#!/usr/bin/env bash
# Sets up the machine, builds, and starts the tray monitor. Without a display it runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
# The folder a program first starts from is recorded as the install folder: the Manager and the sound
# are found beside the tray monitor there.
cd build/bin
exec ./Pelmora
