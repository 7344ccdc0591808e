#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz (outside the normal
# build), installing clang and libFuzzer's runtime first when they are missing.
# JOBS sets the parallel compile jobs (default 3: the machine is shared).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a \
        >/dev/null 2>&1; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get install -y --no-install-recommends clang libclang-rt-14-dev
fi
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quorvel-ccache}"
    export CCACHE_BASEDIR="$root"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root/fuzz" -B "$root/build/fuzz" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}"
cmake --build "$root/build/fuzz" -j"${JOBS:-3}" --target fuzz_all
# New inputs go to the first folder (scratch, build/fuzz/<corpus>); the
# committed seeds are fuzz/<corpus> (build/fuzz/targets.txt says whose is which).
while read -r target corpus; do
    mkdir -p "$root/build/fuzz/$corpus"
    echo "run: ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1" \
         "$root/build/fuzz/$target -max_total_time=600 $root/build/fuzz/$corpus $root/fuzz/$corpus"
done < "$root/build/fuzz/targets.txt"
