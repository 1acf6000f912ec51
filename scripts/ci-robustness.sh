#!/usr/bin/env bash
# The robustness checks CI runs besides the normal test suite, in about ten
# minutes on two cores:
#   1. the whole test suite built with AddressSanitizer and
#      UndefinedBehaviorSanitizer, no recovery (any report fails a test):
#      the sanitize preset the README gives, a Debug build with assertions on
#      and its sanitizer options in the preset, so that what CI tests is what
#      a developer runs;
#   2. a fuzz smoke run: every libFuzzer target for a few seconds;
#   3. the test binaries under Valgrind's memcheck (skip with SUB_CI_VALGRIND=0;
#      scripts/test.sh does, and runs memcheck over its release build instead).
# Each stage prints its time; the script stops at the first failing stage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

stage() { printf '\n== %s\n' "$*"; }
timed() {
  local start=$SECONDS
  "$@"
  echo "   ($((SECONDS - start))s)"
}

asan_suite() {
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize -j "$jobs" >/dev/null
  ctest --preset sanitize -j "$jobs" >build-sanitize/ctest.log 2>&1 ||
    { tail -n 60 build-sanitize/ctest.log; return 1; }
  grep -E 'tests passed' build-sanitize/ctest.log
}

stage "test suite under AddressSanitizer + UndefinedBehaviorSanitizer"
timed asan_suite

stage "fuzz smoke"
timed bash scripts/fuzz.sh --smoke --jobs "$jobs"

if [ "${SUB_CI_VALGRIND:-1}" != 0 ]; then
  stage "valgrind memcheck"
  timed bash scripts/valgrind.sh build-valgrind
fi
