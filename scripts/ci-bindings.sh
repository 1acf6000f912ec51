#!/usr/bin/env bash
# The bindings' CI stage: builds only libsubdoc and the JNI library with the
# Java classes, runs the Java tests (JUnit 5, through ctest), then installs
# the Python package into a fresh virtual environment, offline, and runs its
# tests there against the libsubdoc just built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
build=build-bindings
# Debian's interpreter, whose venv module and packages install-deps.sh provides.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

stage() { printf '\n== %s\n' "$*"; }

stage "bindings: build libsubdoc and the Java binding"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSUB_BUILD_TESTS=OFF -DSUB_BUILD_BENCH=OFF \
  -DSUB_BUILD_JAVA=ON >/dev/null
cmake --build "$build" -j "$jobs" --target subdoc sub_jni sub_java_tests >/dev/null

stage "bindings: Java tests"
ctest --test-dir "$build" --output-on-failure

stage "bindings: Python tests"
rm -rf "$build/venv"
"$python" -m venv "$build/venv"
"$build/venv/bin/python" -m pip install --quiet --no-index --disable-pip-version-check ./bindings/python
library=$(find "$root/$build" -name libsubdoc.so -print -quit)
# From a folder outside the source tree, so that only the installed package can be imported.
(cd "$build" && LIBSUB_LIBRARY="$library" venv/bin/python -m unittest discover -s "$root/bindings/python/tests" -v)
