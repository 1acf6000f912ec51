/* An iconv_open that refuses, as Android's C library does, every encoding but
 * ASCII, UTF-8, UTF-16LE/BE, UTF-32LE/BE and wchar_t, and hands the names it
 * accepts to the real one. Preloaded by scripts/ci-android-iconv.sh. */
#define _GNU_SOURCE
#include <ctype.h>
#include <dlfcn.h>
#include <errno.h>
#include <iconv.h>
#include <stddef.h>

/* Android's matching: case ignored, anything but letters and digits skipped
 * in the name, and a "//" suffix allowed. */
static int matches(const char *name, const char *known) {
  while (*name && *known) {
    if (!isalnum((unsigned char)*name)) {
      if (*name == '/') break;
      name++;
      continue;
    }
    if (tolower((unsigned char)*name) != *known) return 0;
    name++;
    known++;
  }
  return (*name == 0 || *name == '/') && *known == 0;
}

static int android_knows(const char *name) {
  static const char *const known[] = {"utf8", "ascii", "utf16le", "utf16be", "utf32le", "utf32be", "wchart"};
  for (size_t i = 0; i < sizeof known / sizeof known[0]; i++)
    if (matches(name, known[i])) return 1;
  return 0;
}

iconv_t iconv_open(const char *tocode, const char *fromcode) {
  if (!android_knows(tocode) || !android_knows(fromcode)) {
    errno = EINVAL;
    return (iconv_t)-1;
  }
  iconv_t (*real)(const char *, const char *) = (iconv_t(*)(const char *, const char *))dlsym(RTLD_NEXT, "iconv_open");
  return real(tocode, fromcode);
}
