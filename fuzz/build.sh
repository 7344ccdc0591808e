#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz (outside the normal
# build). JOBS sets the parallel compile jobs (default 3: the machine is shared).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quorvel-ccache}"
    export CCACHE_BASEDIR="$root"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root/fuzz" -B "$root/build/fuzz" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}"
cmake --build "$root/build/fuzz" -j"${JOBS:-3}" --target fuzz_all
# New inputs go to the first folder (scratch, build/fuzz/corpus_<name>); the
# committed seeds are fuzz/corpus_<name> (the dispatch's: build/fuzz/corpus, fuzz/corpus).
for target in dispatch converters http_reply file_answers stored_files vault organisation call_signalling \
              settings pictures; do
    scratch="$root/build/fuzz/corpus_$target"
    seeds="$root/fuzz/corpus_$target"
    if [ "$target" = dispatch ]; then
        scratch="$root/build/fuzz/corpus"
        seeds="$root/fuzz/corpus"
    fi
    mkdir -p "$scratch"
    echo "run: ASAN_OPTIONS=detect_leaks=0 $root/build/fuzz/fuzz_$target -max_total_time=600 $scratch $seeds"
done
