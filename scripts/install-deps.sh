#!/usr/bin/env bash
# Installs what libsub needs to build, test, benchmark and fuzz, help2man for
# the man page of subparse, and libass with libpng and two fonts (DejaVu, and
# WenQuanYi Micro Hei for Chinese and Japanese comments) for the danmaku
# overlap check and the README picture, on Debian.
# Idempotent and non-interactive: it asks apt only for packages that are missing.
# With --peers it also installs what bench/peers times libsub against (FFmpeg,
# libass, expat, simdjson), gnuplot for its plot and perf for profiles, and
# pysubs2 for bench/python_vs_pysubs2.py.
#
# yyjson (0.10 or later) and pysubs2 (the Python benchmark's peer) are not
# packaged for bookworm; when the configured release lacks them, the unstable
# suite is added as an extra source on the same archive, pinned low so that
# nothing else is ever taken from it.
set -euo pipefail

packages=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev
          clang libclang-rt-dev valgrind libyyjson-dev help2man libuchardet-dev
          openjdk-17-jdk-headless junit5 python3 python3-venv python3-dev
          libass-dev libpng-dev fonts-dejavu-core fonts-wqy-microhei)
if [ "${1:-}" = --peers ]; then
  packages+=(libavformat-dev libavcodec-dev libavutil-dev libexpat1-dev
             libsimdjson-dev gnuplot-nox linux-perf python3-pysubs2)
fi

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

$sudo apt-get update -qq

is_missing() { [[ " ${missing[*]} " == *" $1 "* ]]; }
yyjson_from=""
if is_missing libyyjson-dev &&
   ! apt-cache show libyyjson-dev 2>/dev/null | grep -q '^Version: 0\.\(1[0-9]\|[2-9][0-9]\)'; then
  yyjson_from="/unstable"
fi
if [ -n "$yyjson_from" ] || { is_missing python3-pysubs2 && ! apt-cache show python3-pysubs2 >/dev/null 2>&1; }; then
  uri=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
        grep -v security | head -n 1)
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $3 !~ /security/ { print $2; exit }' \
                        /etc/apt/sources.list 2>/dev/null)
  [ -n "$uri" ] || { echo "install-deps: no Debian archive URI configured" >&2; exit 1; }
  $sudo tee /etc/apt/sources.list.d/libsub-unstable.sources >/dev/null <<SRC
Types: deb
URIs: $uri
Suites: unstable
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  $sudo tee /etc/apt/preferences.d/libsub-unstable >/dev/null <<PIN
Package: *
Pin: release a=unstable
Pin-Priority: 100
PIN
  $sudo apt-get update -qq
fi

install=()
for pkg in "${missing[@]}"; do
  if [ "$pkg" = libyyjson-dev ]; then install+=("libyyjson-dev$yyjson_from"); else install+=("$pkg"); fi
done
$sudo apt-get install -y -qq --no-install-recommends "${install[@]}"
