// libFuzzer target for sub_detect_format with a file name.
//
// The first byte gives the length of the file name (0 to 31, or none when
// the byte is 0xFF) taken from the bytes after it; the rest is the content.
// Detection must not touch the parse state, must answer -1 or a format id, and must
// keep a content verdict whatever the name says.
#include <sub.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string name;
  const char *filename = nullptr;
  if (size > 0) {
    size_t n = data[0] == 0xFF ? 0 : data[0] % 32;
    bool named = data[0] != 0xFF;
    data++;
    size--;
    if (n > size) n = size;
    name.assign(reinterpret_cast<const char *>(data), n);
    name = name.substr(0, name.find('\0'));
    if (named) filename = name.c_str();
    data += n;
    size -= n;
  }
  const char *content = reinterpret_cast<const char *>(data);
  int verdict = sub_detect_format(content, size, filename);
  fuzzcheck::expect(verdict == -1 || fuzzcheck::is_format(verdict), "detection is neither -1 nor a format id");
  int by_content = sub_detect_format(content, size, nullptr);
  fuzzcheck::expect(by_content == -1 || fuzzcheck::is_format(by_content),
                    "detection without a name is neither -1 nor a format id");
  if (by_content != -1) fuzzcheck::expect(verdict == by_content, "the file name overrode the content");
  fuzzcheck::expect(sub_detect_format(content, size, filename) == verdict, "detection is not repeatable");
  fuzzcheck::expect(sub_detect_format(nullptr, size ? size : 1, filename) == -1, "null data with a length is not -1");
  fuzzcheck::expect(sub_cue_count() == 0 && sub_last_error()[0] == '\0' && sub_warning_count() == 0,
                    "detection touched the parse state");
  return 0;
}
