#!/usr/bin/env bash
# Runs the test binaries under Valgrind's memcheck: any invalid read or write,
# use of uninitialised memory, bad free or leak (definite, indirect or
# possible) fails the run.
#
#   scripts/valgrind.sh [BUILD_DIR]     (default: build-valgrind, configured here)
#
# The build must be without sanitizers; the tests are run one binary at a
# time, each test binary's full list in one process.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build-valgrind}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUB_BUILD_BENCH=OFF >/dev/null
fi
if grep -q '^SUB_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "valgrind.sh: $build is a sanitizer build; use one without SUB_SANITIZE" >&2
  exit 2
fi
cmake --build "$build" -j "$(nproc)" >/dev/null

status=0
for t in tests/unit_tests tests/api_tests tests/hostile/hostile_tests tests/alloc/alloc_tests tests/doc/doc_tests \
    tests/doc/doc_thread_test; do
  bin="$build/$t"
  [ -x "$bin" ] || { echo "valgrind.sh: $bin missing" >&2; status=1; continue; }
  log="$build/valgrind-$(basename "$t").log"
  start=$SECONDS
  # The allocation-failure tests bring their own allocator, which memcheck
  # must leave in place (it forwards to the C library's, which memcheck
  # replaces as usual).
  extra=()
  [ "$(basename "$t")" = alloc_tests ] && extra=(--soname-synonyms=somalloc=nouserintercepts)
  # The two libraries compared over the whole corpus parse each file 48
  # times (a minute under memcheck on two cores), and the converters' round
  # trips over it write and read every file five times (half a minute each);
  # the sanitizer build runs those, memcheck the rest. So it does the scans'
  # comparisons with their general readings over many generated texts (pure
  # arithmetic on small buffers, several seconds each under memcheck).
  filter=()
  scan_comparisons=JsonEscape.RandomTextsMatchYyjson:JsonEscape.PairsOfProbesMatchYyjson
  scan_comparisons+=:JsonEscape.EveryProbeAtEveryPlaceMatchesYyjson:DanmakuFields.TimesAtEveryBinadeEdgeAsTheGeneralReading
  scan_comparisons+=:AcfunScan.SameUtf8AsYyjson:Markup.ElementTextMatchesSearchAndMarkupText
  case "$(basename "$t")" in
    doc_tests) filter=(--gtest_filter=-Equality.CorpusFiles:ConvertLibrary.CorpusFilesComeBackFromEveryWriter) ;;
    unit_tests) filter=(--gtest_filter=-ConvertRoundTrip.CorpusFilesComeBackFromEveryWriter:$scan_comparisons) ;;
  esac
  if valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --suppressions="$root/scripts/valgrind.supp" \
      "${extra[@]}" \
      --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
      --track-origins=yes --log-file="$log" "$bin" --gtest_brief=1 "${filter[@]}" >"$log.out" 2>&1; then
    echo "$(basename "$t"): clean ($((SECONDS - start))s)"
  else
    echo "$(basename "$t"): FAILED ($((SECONDS - start))s), see $log"
    grep -E 'ERROR SUMMARY|definitely|indirectly|possibly|Invalid|uninitialised' "$log" | head -20 | sed 's/^/    /'
    tail -5 "$log.out" | sed 's/^/    /'
    status=1
  fi
done
exit $status
