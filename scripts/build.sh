#!/usr/bin/env bash
# Configures build/ (Release, warnings are errors) and builds the given targets, or everything
# without arguments. Every script builds through here with the same flags, so one tree serves
# them all: scripts/demo.sh then scripts/test.sh compiles nothing twice.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORV_WARNINGS_AS_ERRORS=ON >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build -j"$(nproc)" --target "$@"
else
  cmake --build build -j"$(nproc)"
fi
