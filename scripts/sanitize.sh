#!/usr/bin/env bash
# The second CI build: clang with AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer (and the libFuzzer targets), the whole test suite run
# under them, then each fuzz target for a short smoke run on its corpus with
# a fixed seed. Any sanitizer report fails the step, also one written by a
# child process whose exit status a test does not look at.
# Environment: LANTERN_SANITIZE_BUILD (default build-asan),
# FUZZ_SMOKE_SECONDS (default 60), CMAKE_BUILD_PARALLEL_LEVEL (build jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LANTERN_SANITIZE_BUILD:-build-asan}
seconds=${FUZZ_SMOKE_SECONDS:-60}
start=$(date +%s)
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DLANTERN_FUZZ=ON -DLANTERN_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}"
cmake --build "$build"
echo "sanitize: built in $(( $(date +%s) - start )) s"
# The fuzz targets as fuzz/CMakeLists.txt lists them.
mapfile -t targets < "$build/fuzz/targets.txt"

# LeakSanitizer suppressions cover only allocations Mesa and SDL make for
# themselves (each is commented in the file). Every report also goes to a
# file under $reports, so a report from a process whose status nobody
# checks is still seen.
reports=$PWD/$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
# intercept_tls_get_addr=0: compiler-rt 14 misreads the dynamic TLS blocks
# glibc 2.36 hands out once Mesa's driver has run (a range starting at
# 0xff0), and LeakSanitizer's scan then dies on it; static TLS, stacks and
# globals are still scanned.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0:log_path=$reports/asan
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-14 || true)}
# SDL would reach the session bus, whose library keeps allocations to the end.
export DBUS_SESSION_BUS_ADDRESS=disabled:

# Prints every report file under $reports; fails when there is one.
no_reports() {
  local found=0 f
  for f in "$reports"/*; do
    [ -e "$f" ] || continue
    found=1
    echo "sanitize: report $f:"
    cat "$f"
  done
  return "$found"
}

tests_start=$(date +%s)
failed=()
status=0
xvfb-run -a ctest --test-dir "$build" --output-on-failure -j2 --timeout 1200 || status=$?
echo "sanitize: tests ran in $(( $(date +%s) - tests_start )) s"
no_reports || status=1
rm -f "$reports"/*
if [ "$status" -ne 0 ]; then
  echo "sanitize: the test suite failed under the sanitizers" >&2
  failed+=(tests)
fi

# The smoke runs start from the committed seeds only, so that the same seed
# gives the same run; the inputs a run finds go to the build's own corpus
# folder, emptied first. They run even after a failed suite, so that one
# CI run shows every finding.
for target in "${targets[@]}"; do
  echo "sanitize: fuzz smoke of $target for $seconds s"
  rm -rf "$build/corpus/$target"
  log=$build/fuzz-smoke-$target.log
  status=0
  # fuzz_render rasterises text: fontconfig keeps caches it fills while one
  # input runs and frees at FcFini, which libFuzzer's leak check after each
  # input would report (a lone input runs clean); the check at exit stays.
  fuzz_args=${FUZZ_ARGS:-}
  if [ "$target" = render ]; then fuzz_args="$fuzz_args -detect_leaks=0"; fi
  FUZZ_ARGS=$fuzz_args LANTERN_FUZZ_BUILD=$build FUZZ_SEED=1 bash scripts/fuzz.sh "$target" "$seconds" >"$log" 2>&1 || status=$?
  grep -E '^(stat::|#[0-9]+ *DONE|Done)' "$log" || true
  if ! no_reports || [ "$status" -ne 0 ]; then
    echo "sanitize: fuzz smoke of $target failed (status $status); the end of its log:" >&2
    tail -n 40 "$log" >&2
    failed+=("fuzz_$target")
  fi
  rm -f "$reports"/*
done
if [ "${#failed[@]}" -ne 0 ]; then
  echo "sanitize: failed: ${failed[*]} (fuzz inputs that failed are in $build/crashes/)" >&2
  exit 1
fi
echo "sanitize: no findings; finished in $(( $(date +%s) - start )) s"
