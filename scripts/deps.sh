#!/usr/bin/env bash
# Installs the build tools and libraries that are missing (Debian/Ubuntu, through apt-get);
# with ORV_WITH_CHROMIUM=1 also Debian's chromium and poppler-utils, for the browser tests of
# the report.
set -euo pipefail

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
dpkg -s libgtest-dev >/dev/null 2>&1 || need+=(libgtest-dev)
dpkg -s libbenchmark-dev >/dev/null 2>&1 || need+=(libbenchmark-dev)
dpkg -s zlib1g-dev >/dev/null 2>&1 || need+=(zlib1g-dev)
# The report's zoomable chart: dygraphs, compiled into orv_report.
dpkg -s libjs-dygraphs >/dev/null 2>&1 || need+=(libjs-dygraphs)
# The test of the report renders the demo report in headless Chromium: only the test script
# asks for it (ORV_WITH_CHROMIUM=1), the build and the demo do not need it.
if [ "${ORV_WITH_CHROMIUM:-0}" = 1 ]; then
  command -v chromium >/dev/null 2>&1 || need+=(chromium)
  # The print test reads the printed PDF with pdftotext and pdfinfo.
  command -v pdftotext >/dev/null 2>&1 || need+=(poppler-utils)
fi

"$(dirname "$0")/install-packages.sh" ${need[@]+"${need[@]}"}
