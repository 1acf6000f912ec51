#!/usr/bin/env bash
# The library with its API and unit tests built for another processor of
# Android's and run here; what it reads from every test sample and corpus
# file is compared with the reference outputs. (The command-line tests run
# in the native build only, to keep CI within its time on two cores.)
#   i386:  32-bit x86 (Android's x86 devices): 32-bit pointers, size_t and
#          long, with the SSE2 scans and SSE arithmetic Android's x86 ABI
#          guarantees; the multilib compilers and Debian's i386 GoogleTest
#          and yyjson.
#   arm64: 64-bit Arm (Android's arm64 devices): unsigned char, the NEON
#          UTF-8 check and every other scan on its portable path;
#          cross-built with clang against Debian's arm64 multiarch packages
#          (cmake/aarch64-linux-gnu.cmake) and run under qemu-user.
set -euo pipefail
arch=${1:?usage: ci-foreign.sh i386|arm64}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
start=$SECONDS
build=build-$arch
case $arch in
  i386)
    printf '\n== API and unit tests on 32-bit x86\n'
    flags="-m32 -msse2 -mfpmath=sse"
    export PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig
    configure=(-DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags")
    run=()
    ;;
  arm64)
    printf '\n== API and unit tests on 64-bit Arm (qemu-user)\n'
    configure=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST)
    run=(qemu-aarch64)
    ;;
  *) echo "ci-foreign.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${configure[@]}" \
  -DSUB_USE_UCHARDET=OFF -DSUB_BUILD_BENCH=OFF -DSUB_BUILD_EXAMPLES=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target api_tests unit_tests reference_outputs -j "$jobs" >"$build/build.log" 2>&1 ||
  { grep -E -A4 'error|warning' "$build/build.log" | head -n 60; exit 1; }
for t in api_tests unit_tests; do
  "${run[@]}" "$build/tests/$t" --gtest_brief=1 >"$build/$t.log" 2>&1 || { tail -n 60 "$build/$t.log"; exit 1; }
  echo "   $t: $(grep -E '^\[  PASSED  \]' "$build/$t.log")"
done
ctest --test-dir "$build" -R '^reference_outputs_' --output-on-failure >"$build/reference.log" 2>&1 ||
  { tail -n 60 "$build/reference.log"; exit 1; }
echo "   reference outputs: $(grep -E 'tests passed' "$build/reference.log")"
echo "   ($((SECONDS - start))s)"
