#!/usr/bin/env bash
# Builds salesledger-reliability (and only the core library it needs) with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs its
# fuzz-inputs case there: every reader of outside data fed mutated inputs.
# Arguments go to the program: --short for the CI form, --seed N for another
# sequence of inputs. Inputs that killed a reader are kept in the folder the
# case prints.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/asan-configure.sh"
cmake --build "$root/build-asan" -j "$(nproc)" --target salesledger-reliability
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$root/build-asan/bin/salesledger-reliability" "$@" fuzz-inputs
