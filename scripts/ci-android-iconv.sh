#!/usr/bin/env bash
# The API tests once more, as a host on Android sees its platform: iconv_open
# is interposed to refuse every name Android's C library refuses (it knows
# only ASCII, UTF-8, UTF-16LE/BE, UTF-32LE/BE and wchar_t), so that every
# legacy encoding, named or found by the automatic fallback, is read by the
# library's own converter. Every test must pass unchanged.
#
#   scripts/ci-android-iconv.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)

cmake --build "$build" --target api_tests -j "$(nproc)" >/dev/null
shim="$build/android_iconv.so"
cc -shared -fPIC -O2 -Wall -Wextra -Werror -o "$shim" "$root/tests/android/android_iconv.c" -ldl

# The interposition works: Windows-1252 is refused, UTF-16LE is not.
cc -x c -o "$build/android_iconv_check" - <<'C'
#include <iconv.h>
int main(void) {
  iconv_t refused = iconv_open("UTF-8", "CP1252"), known = iconv_open("UTF-8", "utf-16le");
  return refused == (iconv_t)-1 && known != (iconv_t)-1 ? 0 : 1;
}
C
LD_PRELOAD="$shim" "$build/android_iconv_check" ||
  { echo "ci-android-iconv: the interposed iconv_open does not refuse as Android's" >&2; exit 1; }

echo "== API tests with Android's iconv names only"
LD_PRELOAD="$shim" "$build/tests/api_tests" --gtest_brief=1
