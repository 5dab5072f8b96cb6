#!/usr/bin/env bash
# Renews the screenshots of the help pages: builds the help test, runs it with
# SALESLEDGER_HELP_SCREENSHOTS so it opens every window on a demo book at
# 1024x768 offscreen (Chinese fonts as start-up sets them) and saves
# resources/defaults/Help/images/<form name>.png with what each shows in words
# in tests/help-shots.txt (the test screenshotsAreCurrent compares the windows
# with it), then lists every file of
# resources/defaults/Help in resources/defaults.qrc so the program carries it.
# Needs a configured build folder (scripts/build.sh, or BUILD_DIR=...).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
help="$root/resources/defaults/Help"
images="$help/images"

cmake --build "$build" -j2 --target tst_help
mkdir -p "$images"
runtime="$(mktemp -d /tmp/salesledger-xdg.XXXXXX)"
chmod 0700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" SALESLEDGER_TEST_ENGINE=sqlite \
SALESLEDGER_BIN_DIR="$build/bin" SALESLEDGER_TEST_BIN_DIR="$build/tests" \
SALESLEDGER_HELP_SCREENSHOTS="$images" SALESLEDGER_HELP_MANIFEST="$root/tests/help-shots.txt" \
  "$build/tests/tst_help" screenshots

# Smaller files where an optimiser is installed; the pictures stay the same.
if command -v optipng >/dev/null 2>&1; then
  optipng -quiet -o2 -strip all "$images"/*.png
fi

# The resource list: every file under Help/, the other entries kept.
qrc="$root/resources/defaults.qrc"
{
  grep -v 'defaults/Help/' "$qrc" | sed '/<\/qresource>/,$d'
  (cd "$root/resources" && find defaults/Help -type f | LC_ALL=C sort | sed 's|.*|    <file>&</file>|')
  sed -n '/<\/qresource>/,$p' "$qrc"
} > "$qrc.new"
mv "$qrc.new" "$qrc"
# The program carries what the list now names.
cmake --build "$build" -j2 --target tst_help
echo "screenshots: $(ls "$images"/*.png | wc -l) in $images"
