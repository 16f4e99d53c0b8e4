#!/usr/bin/env bash
# Whole-run speed and memory: builds bench/wholerun_bench and runs it (the README's demo
# options with -csv, -i 15 and -i 60, one worker and the default, on a generated session of
# one hour and one of 24 hours, beside the level library's rate on one core). Arguments go to
# the benchmark (session lengths in hours; default 1 24). Needs about 0.4 GB in the temporary
# directory (TMPDIR).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORV_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j"$(nproc)" --target wholerun_bench
./build/bench/wholerun_bench "$@"
