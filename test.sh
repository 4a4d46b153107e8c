#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Usage: ./test.sh [ctest arguments], e.g. ./test.sh -L unit
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
build=${IZEL_BUILD_DIR:-build}
# Configured once; again whenever options are given, so that a build folder
# made before takes them too.
if [ ! -f "$build/build.ninja" ] || [ -n "${IZEL_CMAKE_ARGS:-}" ]; then
  cmake -S . -B "$build" -G Ninja ${IZEL_CMAKE_ARGS:-}
fi
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
