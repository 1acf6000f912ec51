#include "sub_util/guess.h"

#include <cstring>

#if defined(SUB_HAVE_UCHARDET)
#include <uchardet.h>

#include <memory>
#include <type_traits>

namespace {

// One detector per call: nothing is shared between threads. It is freed
// however the call ends, a throw included.
bool ask_uchardet(const char *data, size_t len, char *name, size_t size) {
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                          uchardet_delete);
  if (!detector || uchardet_handle_data(detector.get(), data, len) != 0) return false;
  uchardet_data_end(detector.get());
  const char *charset = uchardet_get_charset(detector.get());
  size_t n = charset ? strlen(charset) : 0;
  if (n == 0 || n >= size) return false;
  memcpy(name, charset, n + 1);
  return true;
}

}  // namespace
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
  // uchardet is C++ behind its C functions: out of memory it throws
  // std::bad_alloc through them. That is caught here (this file alone is
  // built with exceptions) and taken as no verdict, so that nothing unwinds
  // into the library's C interface.
  try {
    return ask_uchardet(data, len, name, size);
  } catch (...) {
    return false;
  }
#else
  (void)data;
  (void)len;
  (void)name;
  (void)size;
  return false;
#endif
}
