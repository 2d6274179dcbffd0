#!/usr/bin/env bash
# Sets up the machine, builds, and starts the tray monitor. Without a display it runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/bin/Pelmora
