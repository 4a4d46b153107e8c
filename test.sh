#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Usage: ./test.sh [ctest arguments], e.g. ./test.sh -L unit
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
build=${IZEL_BUILD_DIR:-build}
# Configured every time (quick when nothing changed), so that a build folder
# made before, for example by ./run.sh, builds the tests with warnings as
# errors and takes any options given.
cmake -S . -B "$build" -G Ninja -DIZEL_BUILD_TESTS=ON -DIZEL_WERROR=ON ${IZEL_CMAKE_ARGS:-} >/dev/null
# IZEL_BUILD_TARGETS (optional): build only these targets, for a run of some
# labels only.
cmake --build "$build" -j "$(nproc)" ${IZEL_BUILD_TARGETS:+--target $IZEL_BUILD_TARGETS}
# In an AddressSanitizer build, leaks inside system libraries are not ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
