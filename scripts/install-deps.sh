#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# python3-openpyxl is the second reader the XLSX tests set beside the program's own; libssl-dev
# gives the encryption tests the SHA and AES the program itself leaves out.
set -euo pipefail
PKGS=(cmake g++ libgtest-dev libbenchmark-dev libicu-dev zlib1g-dev qt6-base-dev ofx xvfb python3-openpyxl libssl-dev)
missing=()
for p in "${PKGS[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
