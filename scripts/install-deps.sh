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
#
# The 32-bit x86 build (scripts/ci-foreign.sh i386) takes the multilib compilers and
# Debian's i386 GoogleTest and yyjson; the 64-bit Arm build (scripts/ci-foreign.sh arm64)
# takes clang with the cross binutils (gcc's cross compilers conflict with the
# multilib ones), qemu-user and the arm64 C and C++ libraries, GoogleTest and
# yyjson. Their architectures are added for them, and yyjson's foreign halves
# are the version of the amd64 one (multiarch packages of one name must match).
set -euo pipefail

packages=(cmake make ninja-build g++ pkg-config libgtest-dev libbenchmark-dev
          clang libclang-rt-dev valgrind libyyjson-dev help2man libuchardet-dev
          openjdk-17-jdk-headless junit5 python3 python3-venv python3-dev
          libass-dev libpng-dev fonts-dejavu-core fonts-wqy-microhei)
if [ "${1:-}" = --peers ]; then
  packages+=(libavformat-dev libavcodec-dev libavutil-dev libexpat1-dev
             libsimdjson-dev gnuplot-nox linux-perf python3-pysubs2)
fi

foreign_packages=(g++-multilib libgtest-dev:i386 libyyjson-dev:i386
                  binutils-aarch64-linux-gnu qemu-user libc6-dev:arm64 libstdc++-12-dev:arm64
                  libgtest-dev:arm64 libyyjson-dev:arm64)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for pkg in "${packages[@]}"; do installed "$pkg" || missing+=("$pkg"); done
missing_foreign=()
for pkg in "${foreign_packages[@]}"; do installed "$pkg" || missing_foreign+=("$pkg"); done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_foreign[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

for arch in i386 arm64; do
  if [[ " ${missing_foreign[*]} " == *":$arch "* ]] && ! dpkg --print-foreign-architectures | grep -qx $arch; then
    $sudo dpkg --add-architecture $arch
  fi
done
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
[ ${#install[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${install[@]}"

install=()
for pkg in "${missing_foreign[@]}"; do
  if [[ "$pkg" == libyyjson-dev:* ]]; then
    install+=("$pkg=$(dpkg-query -W -f='${Version}' libyyjson-dev:amd64)")
  else
    install+=("$pkg")
  fi
done
[ ${#install[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${install[@]}"
