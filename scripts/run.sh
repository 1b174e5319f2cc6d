#!/usr/bin/env bash
# Builds Quorvane (installing what the build needs) and starts it; arguments go to the program (e.g. --cli).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build/release
exec build/release/src/quorvane "$@"
