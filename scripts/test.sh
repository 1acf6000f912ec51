#!/usr/bin/env bash
# Installs what is missing, builds libsub with its tests and benchmarks, and
# runs every test: the robustness checks (sanitizer build, fuzz smoke), the
# suite on the portable scans, the API and unit tests on 32-bit x86 and on
# 64-bit Arm under qemu-user (ci-foreign.sh), the thread checks and the Java
# and Python bindings' tests first, then the normal build (the release
# preset, in build/), installed and used as a host would (ci-install.sh), then
# its API tests with Android's iconv names only (ci-android-iconv.sh), its test
# binaries under Valgrind's memcheck, then its suite, whose ctest summary
# ends the output.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

# Memcheck runs over the release build below rather than a build of its own.
if [ -x scripts/ci-robustness.sh ]; then
  SUB_CI_VALGRIND=0 bash scripts/ci-robustness.sh
fi
bash scripts/ci-portable.sh
bash scripts/ci-foreign.sh i386
bash scripts/ci-foreign.sh arm64
bash scripts/ci-threads.sh
bash scripts/ci-bindings.sh

cmake --preset release
cmake --build --preset release -j "$jobs"
bash scripts/ci-install.sh build
bash scripts/ci-android-iconv.sh build
printf '\n== valgrind memcheck (release build)\n'
start=$SECONDS
bash scripts/valgrind.sh build
echo "   ($((SECONDS - start))s)"
ctest --preset release -j "$jobs"
