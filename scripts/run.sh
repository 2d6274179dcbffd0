#!/usr/bin/env bash
# Sets up the machine, builds what runs (the two programs, the registry tool and the sound beside them;
# test.sh builds the tests and benchmarks), and starts the tray monitor. Without a display it runs
# headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target Pelmora Manager pelmora-reg confirmation-sound
# The program starts in its own folder, build/bin, which it records as its install folder: the
# Manager and the sound are found beside it there.
exec build/bin/Pelmora
