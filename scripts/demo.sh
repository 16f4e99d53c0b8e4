#!/usr/bin/env bash
# Builds the three programs it runs, writes the demo sessions (a few minutes of a synthetic roadside with
# audio, crossing an hour, and two days of the same roadside's levels without audio) and runs
# orv_cmd on them: 1-minute statistics, 1-second Leqs, third-octave bands, a band-pass
# channel and the hourly raw levels from the audio; then writes the HTML report of the
# results.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh orv_cmd orv_demo orv_report
rm -rf demo
mkdir -p demo
(cd demo && ../build/orv_demo &&
  ../build/orv_demo --out survey-session --name Survey --start "2024-03-06 00:00:00" \
    --duration 172800 --no-audio)
./build/orv_cmd -s demo/demo-session -d demo/results -leq 1 -i 1 -oct 3 Z F -bpf 500 2000 A F -csv
./build/orv_cmd -s demo/survey-session -d demo/results -leq 1 -i 1
echo
echo "Results in demo/results:"
ls -C demo/results
# The HTML report of the results; its last line is the path of the report.
echo
./build/orv_report demo/results
