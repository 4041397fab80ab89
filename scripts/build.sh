#!/usr/bin/env bash
# Installs what is missing, then configures, builds and stages the release
# build. Used by run.sh and test.sh; prints the build folder's path last.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ZR_BUILD_DIR:-$ROOT/build/release}"
STAGE="${ZR_STAGE_DIR:-$ROOT/build/stage}"

"$ROOT/scripts/install-deps.sh" >&2
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$BUILD" >&2
cmake --install "$BUILD" --prefix "$STAGE" >/dev/null
mkdir -p "$STAGE/data"
