#!/usr/bin/env bash
# The library and its API and unit tests built for 32-bit x86 and run, as on
# Android's x86 devices: 32-bit pointers, size_t and long, with the SSE2 scans
# and SSE arithmetic that Android's x86 ABI guarantees; what it reads from
# every test sample and corpus file is compared with the reference outputs.
# Built against Debian's i386 GoogleTest and yyjson (multiarch) and the
# multilib C and C++ libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
start=$SECONDS
printf '\n== API and unit tests on 32-bit x86\n'
flags="-m32 -msse2 -mfpmath=sse"
mkdir -p build-i386
PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig \
  cmake -S . -B build-i386 -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DSUB_USE_UCHARDET=OFF -DSUB_BUILD_BENCH=OFF -DSUB_BUILD_EXAMPLES=OFF >build-i386/configure.log 2>&1 ||
  { cat build-i386/configure.log; exit 1; }
cmake --build build-i386 --target api_tests unit_tests reference_outputs -j "$jobs" >build-i386/build.log 2>&1 ||
  { grep -E -A4 'error|warning' build-i386/build.log | head -n 60; exit 1; }
for t in api_tests unit_tests; do
  build-i386/tests/$t --gtest_brief=1 >build-i386/$t.log 2>&1 || { tail -n 60 build-i386/$t.log; exit 1; }
  echo "   $t: $(grep -E '^\[  PASSED  \]' build-i386/$t.log)"
done
ctest --test-dir build-i386 -R '^reference_outputs_' --output-on-failure >build-i386/reference.log 2>&1 ||
  { tail -n 60 build-i386/reference.log; exit 1; }
echo "   reference outputs: $(grep -E 'tests passed' build-i386/reference.log)"
echo "   ($((SECONDS - start))s)"
