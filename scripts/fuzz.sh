#!/usr/bin/env bash
# Builds the generation fuzzer with clang, libFuzzer, AddressSanitizer and UBSan in its own build folder and runs it
# on a seed corpus (the test documents plus small packages) for FUZZ_SECONDS (default 60).
# Exits non-zero when the fuzzer finds a crash, a leak, a timeout or an out-of-memory input.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"

command -v clang++ >/dev/null || { echo "clang++ is required" >&2; exit 2; }

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DHAS_GUI=OFF -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" -j2 --target generate_fuzzer

corpus="$build/corpus"
findings="$build/findings"
mkdir -p "$corpus" "$findings"
cp -n "$root"/tests/data/*.docx "$corpus"/ 2>/dev/null || true
cp -n "$root"/fuzz/seeds/* "$corpus"/ 2>/dev/null || true

status=0
"$build/fuzz/generate_fuzzer" "$corpus" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=400000 \
    -artifact_prefix="$findings/" -print_final_stats=1 || status=$?

if [ "$status" -ne 0 ] || compgen -G "$findings/*" >/dev/null; then
    echo "fuzzing found a problem; inputs are in $findings" >&2
    exit 1
fi
echo "fuzzing ran ${seconds}s without findings"
