#!/usr/bin/env bash
# Renders the main window after it has loaded the sample statement
# tests/fixtures/statements/us_checking_preamble.csv through the file dialog, and saves it as
# docs/main-window.png (or the file given as the first argument). The picture is taken by
# the window test that loads that statement, on Qt's offscreen platform, so no display is
# needed; with MORAVEX_SCREENSHOT_XVFB=1 it runs on a virtual X screen instead.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
OUT=$(realpath -m "${1:-docs/main-window.png}")
BUILD=${MORAVEX_SCREENSHOT_BUILD:-build-screenshot}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DMORAVEX_SANITIZE=OFF -DMORAVEX_BUILD_GUI=ON \
  -DMORAVEX_BUILD_TESTS=ON -DMORAVEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target test_app_MainWindowRoadTest -j "$(nproc)"
mkdir -p "$(dirname "$OUT")"
rm -f "$OUT"
FILTER=--gtest_filter=MainWindowRoadTest.LoadedStatementFillsTheWindow
if [ "${MORAVEX_SCREENSHOT_XVFB:-0}" = 1 ]; then
  MORAVEX_SCREENSHOT="$OUT" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
    xvfb-run -a -s "-screen 0 1280x800x24" "$BUILD/test_app_MainWindowRoadTest" "$FILTER"
else
  MORAVEX_SCREENSHOT="$OUT" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
    "$BUILD/test_app_MainWindowRoadTest" "$FILTER"
fi
[ -s "$OUT" ] || { echo "No picture was written to $OUT" >&2; exit 1; }
echo "Saved $OUT"
