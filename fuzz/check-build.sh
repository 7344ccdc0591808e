#!/usr/bin/env bash
# The suite's check of the fuzz build (test fuzz_replay.fuzz_build): configures
# fuzz/ with clang into the folder given, which checks every target's library
# graph, builds every target with libFuzzer (fuzz_all) and runs fuzz_pictures
# over its seed corpus, so that the libFuzzer runtime is seen to work. The
# suite's replay build (tests/fuzz_replay) compiles every target with the
# suite's compiler; clang reads some code differently (a declaration where g++
# saw a variable), so only a clang build of each target shows that it builds
# here. The folder stays between runs and the compiler cache is shared: after
# the first run only what changed is compiled again. The check compiles at
# -O0 (fuzz/build.sh at -O1, for fuzzing speed).
# clang and libFuzzer's runtime come with scripts/setup.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: fuzz/check-build.sh <build folder>}
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a \
        >/dev/null 2>&1; then
    echo "clang or libFuzzer's runtime is missing: scripts/setup installs them" >&2
    exit 1
fi
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quorvel-ccache}"
    export CCACHE_BASEDIR="$root"
    export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root/fuzz" -B "$out" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_FUZZ_OPTIMIZE=-O0 \
    "${launcher[@]}" >/dev/null
cmake --build "$out" -j"${JOBS:-2}" --target fuzz_all
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
    "$out/fuzz_pictures" -runs=0 "$root/fuzz/corpus_pictures"
