#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and
# with warnings as errors, and runs every test through ctest (the layer check among them).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
BUILD=${MORAVEX_TEST_BUILD:-build-test}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DMORAVEX_SANITIZE=ON -DMORAVEX_WERROR=ON \
  -DMORAVEX_BUILD_TESTS=ON -DMORAVEX_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
