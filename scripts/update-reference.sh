#!/usr/bin/env bash
# Rewrites the reference outputs in tests/reference after an intended change
# in what the library reads: every test sample, and every corpus file when the
# corpus is there. Usage: scripts/update-reference.sh [BUILD [CORPUS]]
# (defaults: build and ../shared/corpus). Review `git diff tests/reference`.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
corpus=${2:-../shared/corpus}

cmake --build "$build" --target reference_outputs
tool="$build/tests/reference/reference_outputs"
"$tool" --write tests/reference/samples.tsv . tests/data examples/
if [ -d "$corpus" ]; then
  "$tool" --write tests/reference/corpus.tsv "$corpus"
else
  echo "no corpus at $corpus: tests/reference/corpus.tsv left as it is"
fi
git --no-pager diff --stat -- tests/reference
