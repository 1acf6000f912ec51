#!/usr/bin/env bash
# libsub as a host project meets it, in about a minute on two cores:
#   1. a build installed into a staging prefix, the staged tree then moved
#      (every installed file refers to the others relatively);
#   2. the installed libsub.so exports exactly the eighteen sub_ functions, and
#      libsubdoc.so exactly its export list;
#   3. the installed subparse runs through its own run path; its man page is there;
#   4. examples/print_cues.c (libsub.so) and examples/print_doc_cues.c
#      (libsubdoc.so) built against the staged tree with pkg-config and with
#      find_package(libsub), and run;
#   5. a parent project that takes libsub in with add_subdirectory, configured
#      with no build type and with GoogleTest and Google Benchmark hidden.
#
# Usage: scripts/ci-install.sh [BUILD_DIR]
# BUILD_DIR is a configured and built tree to install (scripts/test.sh passes
# its own); without it, the library and subparse are built in build-install/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
work=$root/build-install
expected=$root/examples/print_cues.expected
sample=$root/examples/sample.srt

stage() { printf '\n== %s\n' "$*"; }
fail() {
  echo "ci-install: $*" >&2
  exit 1
}
same_output() {  # same_output WHAT COMMAND...: the command prints print_cues.expected
  "${@:2}" | cmp -s - "$expected" || fail "$1 printed something else than examples/print_cues.expected"
  echo "   $1: ok"
}

start=$SECONDS
mkdir -p "$work"
build=${1:-}
if [ -z "$build" ]; then
  build=$work/library
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSUB_BUILD_TESTS=OFF -DSUB_BUILD_BENCH=OFF \
    -DSUB_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$build" -j "$jobs" >/dev/null
fi

stage "install into a staging prefix, then move it"
rm -rf "$work/staged" "$work/prefix"
cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/prefix"
prefix=$work/prefix
libdir=$(dirname "$(find "$prefix" -name libsub.so -print -quit)")
for file in include/sub.h include/sub_doc.h include/sub_convert.h share/man/man1/subparse.1 bin/subparse; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
for file in libsub.so libsub.so.0 libsubdoc.so libsubdoc.so.0 pkgconfig/libsub.pc pkgconfig/libsubdoc.pc \
  cmake/libsub/libsubConfig.cmake; do
  [ -e "$libdir/$file" ] || fail "${libdir#"$prefix/"}/$file is not installed"
done
find "$prefix" -type f -o -type l | sed "s|^$prefix/|   |" | sort

stage "exports of the installed libraries (nm -D)"
cmake -DLIBRARY="$libdir/libsub.so" -DEXPECTED=src/libsub.map -P tests/check_exports.cmake
# libsubdoc.so: exactly its export list, however long the list has grown.
cmake -DLIBRARY="$libdir/libsubdoc.so" -DEXPECTED=src/libsubdoc.map \
  -DCOUNT="$(grep -oE 'sub_[a-z_]+;' src/libsubdoc.map | wc -l)" -P tests/check_exports.cmake

stage "installed subparse"
for library in libsub.so.0 libsubdoc.so.0; do
  found=$(ldd "$prefix/bin/subparse" | awk -v name=$library '$1 == name { print $3 }')
  [ "$(realpath "$found")" = "$(realpath "$libdir/$library")" ] ||
    fail "subparse finds $library at '$found', not in $libdir"
done
env -u LD_LIBRARY_PATH "$prefix/bin/subparse" "$sample" | cmp -s - "$sample.json" ||
  fail "installed subparse printed something else than examples/sample.srt.json"
"$prefix/bin/subparse" --version
grep -q '^\.TH SUBPARSE' "$prefix/share/man/man1/subparse.1" || fail "subparse.1 is no man page"

stage "the example hosts against the installed tree"
export PKG_CONFIG_PATH=$libdir/pkgconfig
for host in print_cues:libsub print_doc_cues:libsubdoc; do
  program=${host%:*} package=${host#*:}
  cc "examples/$program.c" $(pkg-config --cflags --libs "$package") -o "$work/${program}_pkgconfig"
  same_output "pkg-config $package" env LD_LIBRARY_PATH="$(pkg-config --variable=libdir "$package")" \
    "$work/${program}_pkgconfig" "$sample"
done
cmake -S examples/host-find-package -B "$work/find-package" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/find-package" >/dev/null
for program in print_cues print_doc_cues; do
  same_output "find_package $program" "$work/find-package/${program}_host" "$sample"
done

stage "parent project with add_subdirectory"
rm -rf "$work/subdirectory"
cmake -S examples/host-subdirectory -B "$work/subdirectory" -DLIBSUB_SOURCE_DIR="$root" --no-warn-unused-cli \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cache=$work/subdirectory/CMakeCache.txt
for setting in CMAKE_BUILD_TYPE:STRING= SUB_BUILD_TESTS:BOOL=OFF SUB_BUILD_BENCH:BOOL=OFF SUB_BUILD_EXAMPLES:BOOL=OFF SUB_WERROR:BOOL=OFF; do
  grep -qx "$setting" "$cache" || fail "the parent's cache lacks $setting: $(grep "^${setting%%:*}:" "$cache")"
done
cmake --build "$work/subdirectory" --target print_cues_host print_doc_cues_host -j "$jobs" >/dev/null
for program in print_cues print_doc_cues; do
  same_output "add_subdirectory $program" "$work/subdirectory/${program}_host" "$sample"
done

echo "   ($((SECONDS - start))s)"
