#!/usr/bin/env bash
# Installs the Debian packages named as arguments through apt-get (with sudo when not root).
# The other scripts call it with the packages they found missing.
set -euo pipefail
[ $# -gt 0 ] || exit 0
echo "Installing: $*"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@"
