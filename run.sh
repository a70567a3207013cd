#!/usr/bin/env bash
# Command 1: install what is missing, build the game, the Launcher and the demo data (with the
# generators of tools/ that make it) and start the game. TEST_JOBS=N sets the build's parallel
# jobs, as for test.sh (default: the number of processors). The benchmarks and the test tools
# are not built here: `cmake --build build` builds everything.
set -euo pipefail
cd "$(dirname "$0")"
bash ./setup.sh
jobs=${TEST_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_TESTS=OFF
cmake --build build -j "$jobs" --target Vizuzuze Launcher demo_data
cd build/demo
exec ../bin/Vizuzuze -datadir data "$@"
