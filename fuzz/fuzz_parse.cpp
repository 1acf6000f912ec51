// libFuzzer target for sub_parse with one format id, fixed when compiling
// (FUZZ_FORMAT: -1 for automatic, else a format id).
//
// An input that starts with a byte from 0x01 to 0x08 uses that byte to pick
// an encoding name and parses the rest; any other input is parsed whole with
// no encoding name, so that real files serve as seeds unchanged.
#include <sub.h>

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

#ifndef FUZZ_FORMAT
#error "FUZZ_FORMAT must name the format id"
#endif

namespace {

const char *const kEncodings[] = {
    nullptr, "", "utf-8", "cp1252", "utf-16le", "gbk", "shift_jis", "UTF-16", "windows-1251",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *encoding = nullptr;
  if (size > 0 && data[0] >= 1 && data[0] <= 8) {
    encoding = kEncodings[data[0]];
    data++;
    size--;
  }
  const char *text = reinterpret_cast<const char *>(data);
  int rc = sub_parse(text, size, FUZZ_FORMAT, encoding);
  fuzzcheck::check_parse(FUZZ_FORMAT, rc);
  fuzzcheck::check_cleared();
  return 0;
}
