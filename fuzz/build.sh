#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz (outside the normal build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root/fuzz" -B "$root/build/fuzz" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
cmake --build "$root/build/fuzz" -j"${JOBS:-3}" --target fuzz_dispatch fuzz_converters
mkdir -p "$root/build/fuzz/corpus" "$root/build/fuzz/corpus_converters"
# New inputs go to the first folder (scratch); fuzz/corpus holds the committed seeds.
echo "run: $root/build/fuzz/fuzz_dispatch -max_total_time=300 $root/build/fuzz/corpus $root/fuzz/corpus"
echo "run: $root/build/fuzz/fuzz_converters -max_total_time=300 $root/build/fuzz/corpus_converters $root/fuzz/corpus_converters"
