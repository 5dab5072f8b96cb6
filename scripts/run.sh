#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the default
# stand-alone account set (its home is build/bin/, beside the executable).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
exec "$root/build/bin/salesledger" "$@"
