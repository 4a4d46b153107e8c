#!/usr/bin/env bash
# Builds (when needed) and runs iZEL. Arguments go to the program;
# without arguments it prints its version.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DIZEL_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)" --target izel
if [ $# -eq 0 ]; then set -- --version; fi
exec build/src/app/izel "$@"
