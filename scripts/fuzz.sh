#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them for a set time.
#
#   scripts/fuzz.sh [--smoke] [--time SECONDS] [--jobs N] [--build DIR] [TARGET...]
#
# --smoke     5 seconds per target (about a minute in all), for CI
# --time S    seconds per target (default 600)
# --jobs N    targets run at once (default 2)
# TARGET      fuzz_parse_srt, fuzz_detect, ... (default: all of them)
#
# Each target keeps its growing corpus in DIR/corpus/<target> and is seeded
# with its regression inputs (fuzz/regression/<target>, and common/ for the
# sub_parse targets), tests/data, examples and, when present, the shared
# corpus beside the repository (read in place, never copied); a format's
# words come from fuzz/dict/<format>.dict (all of them for automatic mode).
# A crash, leak, sanitizer report, timeout or broken invariant leaves its
# input in DIR/findings/ and makes the script exit non-zero: minimise it
# (the target with -minimize_crash=1), mend the fault and add the input to
# fuzz/regression/<target>/, which the test suite replays in full. A summary
# line per target gives runs, executions per second, coverage (edges) and
# features.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

seconds=600
jobs=2
build="$root/build-fuzz"
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) seconds=5 ;;
    --time) seconds="$2"; shift ;;
    --jobs) jobs="$2"; shift ;;
    --build) build="$2"; shift ;;
    -h|--help) sed -n '2,21p' "$0"; exit 0 ;;
    *) targets+=("$1") ;;
  esac
  shift
done

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSUB_BUILD_FUZZERS=ON -DSUB_BUILD_TESTS=OFF -DSUB_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/fuzz/fuzz_*; do [ -x "$f" ] && targets+=("$(basename "$f")"); done
fi

seeds=("$root/tests/data" "$root/examples")
shared="${SUB_CORPUS:-$root/../shared/corpus}"
[ -d "$shared" ] && seeds+=("$shared")

mkdir -p "$build/findings" "$build/logs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"

cat "$root"/fuzz/dict/*.dict >"$build/auto.dict"

run_one() {
  local t="$1" corpus="$build/corpus/$1" log="$build/logs/$1.log"
  mkdir -p "$corpus"
  local own=("$root/fuzz/regression/$t") words=()
  [[ $t == fuzz_parse_* ]] && own+=("$root/fuzz/regression/common")
  local dict="$root/fuzz/dict/${t#fuzz_parse_}.dict"
  [ "$t" = fuzz_parse_auto ] && dict="$build/auto.dict"
  [ -f "$dict" ] && words=("-dict=$dict")
  local existing=()
  for d in "${own[@]}"; do [ -d "$d" ] && existing+=("$d"); done
  local start=$SECONDS rc=0 cpu
  cpu=$( { TIMEFORMAT='%U %S'; time "$build/fuzz/$t" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" "${words[@]}" \
    "$corpus" "${existing[@]}" "${seeds[@]}" >"$log" 2>&1 || echo "rc=$?" >"$log.rc"; } 2>&1 )
  [ -f "$log.rc" ] && { rc=1; rm -f "$log.rc"; }
  cpu=$(echo "$cpu" | awk '{ printf "%d", $1 + $2 }')
  local cov ft runs eps
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  eps=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf '%-22s %s  runs %-10s exec/s %-7s cov %-6s ft %-7s wall %ss cpu %ss\n' "$t" \
    "$([ $rc -eq 0 ] && echo ok || echo FAIL)" "${runs:-?}" "${eps:-?}" "${cov:-?}" "${ft:-?}" \
    $((SECONDS - start)) "$cpu"
  if [ $rc -ne 0 ]; then
    grep -m 20 -E 'ERROR|SUMMARY|invariant|runtime error|artifact' "$log" | sed 's/^/    /'
    return 1
  fi
}
export -f run_one
export build seconds root
export seeds_list="${seeds[*]}"

status=0
printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} bash -c 'seeds=($seeds_list); run_one "$@"' _ {} || status=1
exit $status
