#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test; then the Windows check (cross-build, tests under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure --timeout 300 -j2)
bash scripts/windows-check.sh
