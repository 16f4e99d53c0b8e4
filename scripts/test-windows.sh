#!/usr/bin/env bash
# The Windows build under Wine: builds it (scripts/build-windows.sh, warnings are errors), runs
# every test executable in a fresh Wine prefix, runs the demo through the Windows and the Linux
# executables and requires byte-identical result files and console output, then checks the
# named-pipe progress channel with a pipe server that runs orv_cmd.exe -bin -npn NAME.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

./scripts/build-windows.sh -DORV_WARNINGS_AS_ERRORS=ON

# The Linux executables of the comparison (built already when scripts/test.sh ran first).
./scripts/build.sh orv_cmd orv_demo >/dev/null

# A new Wine prefix every run: nothing left from an earlier one.
export WINEPREFIX=$root/build-windows/wineprefix WINEDEBUG=-all
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p 120  # one server for all the runs below
wineboot -i >/dev/null 2>&1

echo "== Windows test executables under Wine"
ctest --test-dir build-windows -j"$(nproc)" --output-on-failure

# The demo of scripts/demo.sh, once with each build.
echo "== Demo results: Windows build against Linux build"
options=(-leq 1 -i 1 -oct 3 Z F -bpf 500 2000 A F -csv)
work=$root/build-windows/demo-compare
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"
(cd "$work/linux" && "$root/build/orv_demo" >/dev/null &&
  "$root/build/orv_cmd" -s demo-session -d results "${options[@]}" >console.txt &&
  "$root/build/orv_cmd" -s demo-session -d results-bin "${options[@]}" -bin >console-bin.txt)
(cd "$work/windows" && wine "$root/build-windows/orv_demo.exe" >/dev/null &&
  wine "$root/build-windows/orv_cmd.exe" -s demo-session -d results "${options[@]}" >console.txt)
# The session written by orv_demo.exe must be the Linux one too.
diff -r "$work/linux/demo-session" "$work/windows/demo-session"
# The run records (.orv_runs) hold the time and command line of their run.
diff -r -x .orv_runs "$work/linux/results" "$work/windows/results"
# What the real executables print: every console line byte for byte (CR LF ends, no path).
diff "$work/linux/console.txt" "$work/windows/console.txt"
count=$(find "$work/linux/results" -type f -name '*.csv' | wc -l)
[ "$count" -gt 40 ] || { echo "only $count result files" >&2; exit 1; }
echo "$count result files identical"

# The progress channel: one 12-byte message per data file of the session (two in the demo),
# received by the front end's side of the pipe; the -bin results must match Linux too.
echo "== Named pipe"
(cd "$work/windows" && wine "$root/build-windows/tests/pipe_server.exe" orv_progress_test 2 \
  "$root/build-windows/orv_cmd.exe" -s demo-session -d results-bin "${options[@]}" -bin \
  -npn orv_progress_test >console-bin.txt)
diff -r -x .orv_runs "$work/linux/results-bin" "$work/windows/results-bin"
echo "-bin result files identical"

wineserver -k 2>/dev/null || true
echo "Windows build: all checks passed"
