#!/usr/bin/env bash
# Runs one libFuzzer target: scripts/fuzz.sh TARGET SECONDS
#   TARGET: one of fuzz/CMakeLists.txt's list (fuzz/fuzz_TARGET.cpp)
# Reads the seed corpus fuzz/corpus/TARGET and the dictionary
# fuzz/dict/TARGET.dict when there is one; inputs it finds go to
# BUILD/corpus/TARGET (not the committed seeds), crashes to
# BUILD/crashes/TARGET/. Prints libFuzzer's final statistics.
# Environment: LANTERN_FUZZ_BUILD (default build-fuzz), FUZZ_SEED (a fixed
# seed, as CI uses), FUZZ_ARGS (more libFuzzer flags).
# Build first:
#   cmake -S . -B build-fuzz -G Ninja -DLANTERN_FUZZ=ON -DLANTERN_BENCH=OFF \
#         -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
#   cmake --build build-fuzz --target fuzz_TARGET
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
target=$1
seconds=$2
build=${LANTERN_FUZZ_BUILD:-build-fuzz}
bin=$build/fuzz/fuzz_$target
if [ ! -x "$bin" ]; then
  echo "fuzz.sh: $bin is not built (see the top of $0)" >&2
  exit 2
fi
found=$build/corpus/$target
crashes=$build/crashes/$target
mkdir -p "$found" "$crashes"
args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=20 -rss_limit_mb=3072
      -artifact_prefix="$crashes/")
if [ -f "fuzz/dict/$target.dict" ]; then args+=(-dict="fuzz/dict/$target.dict"); fi
if [ -n "${FUZZ_SEED:-}" ]; then args+=(-seed="$FUZZ_SEED"); fi
# shellcheck disable=SC2206
if [ -n "${FUZZ_ARGS:-}" ]; then args+=($FUZZ_ARGS); fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$bin" "${args[@]}" "$found" "fuzz/corpus/$target"
