#!/usr/bin/env bash
# Installs what building, running and testing need, when missing (Debian 12).
# Fast when everything is in place: only dpkg is asked.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools
  libqt6sql6-sqlite libqt6sql6-psql libqt6opengl6-dev qt6-charts-dev qt6-svg-dev
  qt6-translations-l10n fonts-wqy-microhei libsqlite3-dev libxlsxwriter-dev
  libminizip-dev libfreexl-dev libcurl4-openssl-dev libpq-dev poppler-utils
  dpkg-dev file postgresql-client-15 sqlite3)
if [ "${1:-}" = "--with-server" ]; then
  # The test server, and a CUPS queue writing PDFs for the printing test.
  packages+=(postgresql-15 cups cups-bsd printer-driver-cups-pdf)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
