#!/usr/bin/env bash
# The bindings' CI stage: builds only libsubdoc, the JNI library with the Java
# classes and libsub_python.so, runs the Java tests (JUnit 5, through ctest),
# then installs the Python package into a fresh virtual environment, offline,
# and runs its tests there against the libraries just built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
build=build-bindings
# Debian's interpreter, whose venv module and packages install-deps.sh provides.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

stage() { printf '\n== %s\n' "$*"; }

stage "bindings: build libsubdoc, the JNI library with the Java classes, and libsub_python"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSUB_BUILD_TESTS=OFF -DSUB_BUILD_BENCH=OFF \
  -DSUB_BUILD_JAVA=ON -DSUB_BUILD_PYTHON=ON -DPython3_EXECUTABLE="$python" >/dev/null
cmake --build "$build" -j "$jobs" --target subdoc sub_jni sub_java_tests sub_python >/dev/null

stage "bindings: Java tests"
ctest --test-dir "$build" --output-on-failure

stage "bindings: Python tests"
rm -rf "$build/venv"
"$python" -m venv "$build/venv"
"$build/venv/bin/python" -m pip install --quiet --no-index --disable-pip-version-check ./bindings/python
# From a folder outside the source tree, so that only the installed package can be imported.
(cd "$build" && LIBSUB_LIBRARY="$root/$build/bindings/python/libsub_python.so" venv/bin/python -m unittest discover -s "$root/bindings/python/tests" -v)
