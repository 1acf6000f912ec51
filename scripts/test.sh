#!/usr/bin/env bash
# Installs what is missing, builds libsub with its tests and benchmarks, and
# runs every test: the robustness checks (sanitizer build, fuzz smoke) and the
# Java and Python bindings' tests first, then the normal build, installed and
# used as a host would (ci-install.sh), then its API tests with Android's iconv
# names only (ci-android-iconv.sh), then its suite, whose ctest summary ends
# the output.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

if [ -x scripts/ci-robustness.sh ]; then
  bash scripts/ci-robustness.sh
fi
bash scripts/ci-portable.sh
bash scripts/ci-threads.sh
bash scripts/ci-bindings.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
bash scripts/ci-install.sh build
bash scripts/ci-android-iconv.sh build
cd build
ctest --output-on-failure -j "$jobs"
