#!/usr/bin/env bash
# Configures and builds everything into build/ (the programs into build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
# A compiler cache, where the machine has one, makes a rebuild in a fresh clone a matter of minutes.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build
