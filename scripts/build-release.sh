#!/usr/bin/env bash
# Builds the program as users run it (./run.sh): the release build of the window, without the
# tests and the benchmarks, in the folder given (build-release by default). Further arguments
# go to cmake's configure step, after the defaults they may override: CI adds
# -DMORAVEX_WERROR=ON, so that a warning the optimiser gives at -O3 fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-release}
shift $(($# > 0 ? 1 : 0))
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DMORAVEX_SANITIZE=OFF -DMORAVEX_WERROR=OFF -DMORAVEX_BUILD_GUI=ON \
  -DMORAVEX_BUILD_TESTS=OFF -DMORAVEX_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$BUILD" --target moravex -j "$(nproc)"
