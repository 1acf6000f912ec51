#include "sub_util/guess.h"

#include <cstring>

#if defined(SUB_HAVE_UCHARDET)
#include <uchardet.h>
#endif

bool sub_can_guess_encoding() {
#if defined(SUB_HAVE_UCHARDET)
  return true;
#else
  return false;
#endif
}

bool sub_guess_encoding(const char *data, size_t len, char *name, size_t size) {
#if defined(SUB_HAVE_UCHARDET)
  // One detector per call: nothing is shared between threads.
  uchardet_t detector = uchardet_new();
  if (!detector) return false;
  bool ok = uchardet_handle_data(detector, data, len) == 0;
  uchardet_data_end(detector);
  const char *charset = ok ? uchardet_get_charset(detector) : nullptr;
  size_t n = charset ? strlen(charset) : 0;
  ok = n > 0 && n < size;
  if (ok) memcpy(name, charset, n + 1);
  uchardet_delete(detector);
  return ok;
#else
  (void)data;
  (void)len;
  (void)name;
  (void)size;
  return false;
#endif
}
