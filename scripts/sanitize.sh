#!/usr/bin/env bash
# The second CI build: clang with AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer (and the libFuzzer targets), the whole test suite run
# under them, then each fuzz target for a short smoke run on its corpus with
# a fixed seed. Any sanitizer report fails the step.
# Environment: LANTERN_SANITIZE_BUILD (default build-asan),
# FUZZ_SMOKE_SECONDS (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LANTERN_SANITIZE_BUILD:-build-asan}
seconds=${FUZZ_SMOKE_SECONDS:-60}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DLANTERN_FUZZ=ON -DLANTERN_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}"
cmake --build "$build"

# LeakSanitizer suppressions cover only allocations Mesa and SDL make for
# themselves (each is commented in the file).
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-14 || true)}
# SDL would reach the session bus, whose library keeps allocations to the end.
export DBUS_SESSION_BUS_ADDRESS=disabled:
xvfb-run -a ctest --test-dir "$build" --output-on-failure -j2 --timeout 1200

for target in load parse png mesh yaml obj text; do
  echo "sanitize: fuzz smoke of $target for $seconds s"
  LANTERN_FUZZ_BUILD=$build FUZZ_SEED=1 bash scripts/fuzz.sh "$target" "$seconds" 2>&1 |
    grep -E '^(stat::|#[0-9]+ *DONE|==[0-9]+==|SUMMARY|Done)' || true
  test "${PIPESTATUS[0]}" -eq 0
done
