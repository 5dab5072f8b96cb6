#!/usr/bin/env bash
# Builds the workbook-reader test with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ and runs it: every fixture mutated many times, read without a fault.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/asan-configure.sh"
cmake --build "$root/build-asan" -j "$(nproc)" --target tst_importreaders
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$root/build-asan/tests/tst_importreaders" "$@"
