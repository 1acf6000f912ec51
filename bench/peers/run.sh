#!/usr/bin/env bash
# libsub beside FFmpeg, libass, expat and simdjson on the benchmark's own
# generated files: installs the peers (Debian packages, through
# scripts/install-deps.sh --peers), builds libsub, sub_bench and the harness
# in build-peers/, writes one file per format, prints the table and plots it.
#
#     bench/peers/run.sh [MEGABYTES]       (16 by default)
#
# Output: the table on standard output, and build-peers/peers.dat and
# build-peers/peers.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
megabytes=${1:-16}
[[ "$megabytes" =~ ^[0-9]+$ ]] || { echo "usage: bench/peers/run.sh [MEGABYTES]" >&2; exit 2; }
build="$root/build-peers"

bash "$root/scripts/install-deps.sh" --peers
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSUB_BUILD_TESTS=OFF -DSUB_BUILD_PEERS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target sub_bench sub_peers >/dev/null

formats=(srt vtt ass microdvd subviewer ttml ytxml lrc sami bilibili acfun)
mkdir -p "$build/inputs"
inputs=$("$build/bench/sub_bench" --inputs)
args=()
for format in "${formats[@]}"; do
  id=$(awk -v name="$format" '$1 == name { print $2 }' <<<"$inputs")
  file="$build/inputs/$format.${megabytes}MB"
  [ -s "$file" ] || "$build/bench/sub_bench" --write="$format:$((megabytes * 1024 * 1024))" >"$file"
  args+=("$format:$id:$file")
done

echo "libsub beside its peers, ${megabytes} MB per file, $(date -u '+%Y-%m-%d %H:%M UTC')," \
     "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), one core"
"$build/bench/peers/sub_peers" "$build/peers.dat" "${args[@]}"
gnuplot -e "data='$build/peers.dat'; out='$build/peers.png'" "$root/bench/peers/plot.gp"
echo "plot: $build/peers.png"
