#!/usr/bin/env bash
# Builds everything (in the tree scripts/demo.sh builds, with the same flags) and runs the
# whole test suite, with Debian's chromium installed when missing for the test that renders
# the demo report.
set -euo pipefail
cd "$(dirname "$0")/.."
export ORV_WITH_CHROMIUM=1
./scripts/build.sh
ctest --test-dir build -j"$(nproc)" --output-on-failure
