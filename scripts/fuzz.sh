#!/usr/bin/env bash
# Builds the generation fuzzer with clang, libFuzzer, AddressSanitizer and UBSan in its own build folder and runs it
# for the number of seconds given as the first argument (else FUZZ_SECONDS, else 60). Seeds: the test documents,
# small packages and the regression inputs of fuzz/, and the public documents of ../shared/corpus (or
# QUORVANE_CORPUS_DIR) when present.
# New inputs go to the build folder's own corpus, so a later run goes on from there.
# Exits non-zero when the fuzzer finds a crash, a leak, a timeout or an out-of-memory input.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-${FUZZ_SECONDS:-60}}"
case "$seconds" in ''|*[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;; esac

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
# Seed folders are read, never written; only "$corpus" grows.
seeds=("$root/tests/data" "$root/fuzz/seeds")
[ -d "$root/fuzz/regressions" ] && seeds+=("$root/fuzz/regressions")
shared_corpus="${QUORVANE_CORPUS_DIR:-$root/../shared/corpus}"
[ -d "$shared_corpus" ] && seeds+=("$shared_corpus")

status=0
"$build/fuzz/generate_fuzzer" "$corpus" "${seeds[@]}" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=600000 \
    -artifact_prefix="$findings/" -print_final_stats=1 || status=$?

if [ "$status" -ne 0 ] || compgen -G "$findings/*" >/dev/null; then
    echo "fuzzing found a problem; inputs are in $findings" >&2
    exit 1
fi
echo "fuzzing ran ${seconds}s without findings"
