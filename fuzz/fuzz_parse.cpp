// libFuzzer target for sub_parse with one format id, fixed when compiling
// (FUZZ_FORMAT: -1 for automatic, else a format id).
//
// The first byte may say how to read the rest:
//   0x01..0x08  the rest is parsed with one of the common encoding names;
//   0x09        the rest up to its first NUL byte (at most 64 bytes) is the
//               encoding name, any name at all, and what follows the NUL is
//               parsed with it;
//   0x0A        the rest is parsed, and then the document and the first cue
//               line are each passed back in as the input, as a host that
//               reads the library's own output does.
// Any other input is parsed whole with no encoding name, so that real files
// serve as seeds unchanged.
#include <sub.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#ifdef FUZZ_REPLAY_PARSE
#include "replay.h"
#endif

#ifndef FUZZ_FORMAT
#error "FUZZ_FORMAT must name the format id"
#endif

namespace {

const char *const kEncodings[] = {
    nullptr, "", "utf-8", "cp1252", "utf-16le", "gbk", "shift_jis", "UTF-16", "windows-1251",
};
constexpr uint8_t kNamedEncoding = 0x09;
constexpr uint8_t kOwnOutput = 0x0A;
constexpr size_t kMaxEncodingName = 64;

int parse_checked(const char *text, size_t size, const char *encoding) {
  int rc = sub_parse(text, size, FUZZ_FORMAT, encoding);
  fuzzcheck::check_parse(FUZZ_FORMAT, rc);
  return rc;
}

// Parses own, a pointer into the last results, and then a copy of it: the
// two parses must end alike.
void expect_read_as_copy(const char *own, const char *what) {
  const std::string copy = own;
  int rc = parse_checked(own, copy.size(), nullptr);
  const std::string document = sub_result_json();
  fuzzcheck::expect(parse_checked(copy.data(), copy.size(), nullptr) == rc && document == sub_result_json(), what);
}

void parse_own_output(const char *text, size_t size) {
  if (parse_checked(text, size, nullptr) != SUB_OK) return;
  expect_read_as_copy(sub_result_json(), "the document passed back in parsed unlike its copy");
  if (sub_cue_count() > 0 && sub_cue_line_count(0) > 0)
    expect_read_as_copy(sub_cue_line(0, 0), "a cue line passed back in parsed unlike its copy");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *text = reinterpret_cast<const char *>(data);
  if (size > 0 && data[0] == kOwnOutput) {
    parse_own_output(text + 1, size - 1);
  } else if (size > 0 && data[0] == kNamedEncoding) {
    const void *nul = memchr(text + 1, '\0', std::min(size - 1, kMaxEncodingName + 1));
    if (!nul) return 0;
    const std::string name(text + 1, static_cast<const char *>(nul));
    size_t skip = name.size() + 2;
    parse_checked(text + skip, size - skip, name.c_str());
  } else if (size > 0 && data[0] >= 1 && data[0] <= 8) {
    parse_checked(text + 1, size - 1, kEncodings[data[0]]);
  } else {
    parse_checked(text, size, nullptr);
  }
  fuzzcheck::check_cleared();
  return 0;
}
