#!/usr/bin/env bash
# Installs what building needs, builds, makes the Debian package
# (build/salesledger_<version>_amd64.deb) and installs it with its dependencies.
# With --no-install it only makes the package.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
(cd "$root/build" && cpack -G DEB >/dev/null)
deb="$(ls "$root"/build/salesledger_*_amd64.deb | head -n1)"
echo "package: $deb"
[ "${1:-}" = "--no-install" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y -qq "$deb"
echo "installed: $(command -v salesledger) (each user's home: \${XDG_DATA_HOME:-~/.local/share}/salesledger)"
