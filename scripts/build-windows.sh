#!/usr/bin/env bash
# Cross-builds the Windows executables with MinGW-w64 into build-windows/ (Release, static:
# orv_cmd.exe, orv_demo.exe, slm_selftest.exe and the test executables), installing the
# cross compiler and Wine through apt-get when they are missing. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-x86-64-posix)
command -v wine >/dev/null 2>&1 || need+=(wine64)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v make >/dev/null 2>&1 || need+=(make)
# GoogleTest for the Windows build is compiled from Debian's source package.
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
./scripts/install-packages.sh ${need[@]+"${need[@]}"}

cmake -S . -B build-windows --no-warn-unused-cli \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_BENCHMARKS=OFF "$@" >/dev/null
cmake --build build-windows -j"$(nproc)"
