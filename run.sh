#!/usr/bin/env bash
# Installs what is missing, builds a release build in build-release, installs it into a
# staging folder there (so the program finds its data files as an installed copy would)
# and starts it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
BUILD=build-release
STAGE="$PWD/$BUILD/stage"
./scripts/build-release.sh "$BUILD"
cmake --install "$BUILD" --prefix "$STAGE" >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No desktop to show the window on: run it on a virtual screen rather than fail.
  echo "No display found; starting Moravex on a virtual X screen (xvfb-run)." >&2
  exec xvfb-run -a "$STAGE/bin/moravex" "$@"
fi
exec "$STAGE/bin/moravex" "$@"
