#!/usr/bin/env bash
# Builds and runs every test: the full build, the console-only build, a sanitizer build, and a short fuzz run.
# Installs what it needs first. Set QUORVANE_QUICK=1 to run only the full build's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)
# Four builds of one tree: a compiler cache (in ~/.cache/ccache, paths taken relative to this checkout so another
# clone of the same code finds its files) spares compiling a file twice, here and in the next run.
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
    export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi

run_suite() { # name, cmake options...
    local name=$1; shift
    echo "=== $name build"
    cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
    cmake --build "build/$name" -j"$jobs"
    ctest --test-dir "build/$name" --output-on-failure -j"$jobs"
}

run_suite full -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${QUORVANE_QUICK:-0}" != 1 ]; then
    run_suite console-only -DHAS_GUI=OFF
    run_suite sanitize -DHAS_GUI=OFF -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON
    if [ -x scripts/fuzz.sh ]; then
        echo "=== fuzz"
        scripts/fuzz.sh 60
    fi
fi
echo "All test suites passed."
