#!/usr/bin/env bash
# The library with its API, unit and command-line tests cross-built for 64-bit
# Arm (Android's arm64 devices; char is unsigned there, and every SIMD scan
# takes its portable path) and run under qemu-user; what it reads from every
# test sample and corpus file is compared with the reference outputs.
# Built with Debian's cross compilers against its arm64 GoogleTest and yyjson
# (multiarch).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
start=$SECONDS
printf '\n== API, unit and command-line tests on 64-bit Arm (qemu-user)\n'
mkdir -p build-arm64
cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  -DSUB_USE_UCHARDET=OFF -DSUB_BUILD_BENCH=OFF -DSUB_BUILD_EXAMPLES=OFF >build-arm64/configure.log 2>&1 ||
  { cat build-arm64/configure.log; exit 1; }
cmake --build build-arm64 --target api_tests unit_tests cli_tests reference_outputs -j "$jobs" \
  >build-arm64/build.log 2>&1 || { grep -E -A4 'error|warning' build-arm64/build.log | head -n 60; exit 1; }
for t in api_tests unit_tests cli_tests; do
  qemu-aarch64 build-arm64/tests/$t --gtest_brief=1 >build-arm64/$t.log 2>&1 ||
    { tail -n 60 build-arm64/$t.log; exit 1; }
  echo "   $t: $(grep -E '^\[  PASSED  \]' build-arm64/$t.log)"
done
ctest --test-dir build-arm64 -R '^reference_outputs_' --output-on-failure >build-arm64/reference.log 2>&1 ||
  { tail -n 60 build-arm64/reference.log; exit 1; }
echo "   reference outputs: $(grep -E 'tests passed' build-arm64/reference.log)"
echo "   ($((SECONDS - start))s)"
