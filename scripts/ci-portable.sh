#!/usr/bin/env bash
# The library's portable scans (what processors without SSE2 run), built
# with SUB_PORTABLE and tested by the whole suite, as CI runs them. It is
# also the build without the optional uchardet, as on a platform that has
# none, so that libsubdoc's encoding guess is tested absent as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
start=$SECONDS
printf '\n== test suite on the portable scans (SUB_PORTABLE)\n'
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DSUB_PORTABLE=ON -DSUB_USE_UCHARDET=OFF -DSUB_BUILD_BENCH=OFF >/dev/null
cmake --build build-portable -j "$jobs" >/dev/null
ctest --test-dir build-portable -j "$jobs" --output-on-failure >build-portable/ctest.log 2>&1 ||
  { tail -n 60 build-portable/ctest.log; exit 1; }
grep -E 'tests passed' build-portable/ctest.log
echo "   ($((SECONDS - start))s)"
