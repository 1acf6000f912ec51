// libFuzzer target comparing the built-in converter with the platform's iconv
// (glibc's) on the same bytes.
//
// The first byte picks the encoding among those built in, the second the
// policy (even: replace, odd: strict); the rest is the text. Return code,
// text and number of replacements must be the same, except after UHC's A2 E8,
// which glibc reads whole and then loses the byte after (the built-in
// converter keeps it); and the text must be valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "sub_charset/charset.h"
#include "sub_charset/charset_tables.h"
#include "sub_util/utf8.h"

namespace {

std::vector<const char *> built_in_names() {
  using namespace sub_charset_data;
  std::vector<const char *> names;
  for (size_t i = 0; i < kSingleBytePageCount; i++) names.push_back(kSingleBytePages[i].names[0]);
  for (size_t i = 0; i < kMultibyteTableCount; i++) names.push_back(kMultibyteTables[i].names[0]);
  for (const char *name : {"UTF-16", "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-32LE", "UTF-32BE"}) names.push_back(name);
  return names;
}

struct conversion {
  int rc;
  std::string text;
  size_t replaced;
};

conversion run(bool builtin, const char *name, const std::string &in, sub_iconv_policy policy) {
  char *out = nullptr;
  size_t len = 0, replaced = 0;
  sub_charset charset;
  if (builtin && !sub_charset_find(name, &charset)) fuzzcheck::fail("a built-in name is not found");
  int rc = builtin ? sub_charset_convert(charset, in.data(), in.size(), &out, &len, policy, &replaced)
                   : iconv_convert(name, in.data(), in.size(), &out, &len, policy, &replaced);
  conversion c{rc, rc == 0 ? std::string(out, len) : std::string(), replaced};
  if (rc == 0 && out[len] != '\0') fuzzcheck::fail("the text is not NUL-terminated");
  free(out);
  return c;
}

bool valid_utf8(const std::string &s) {
  for (size_t i = 0; i < s.size();) {
    size_t bad = 0, n = sub_utf8_sequence(reinterpret_cast<const unsigned char *>(s.data()) + i, s.size() - i, &bad);
    if (!n) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::vector<const char *> names = built_in_names();
  if (size < 2) return 0;
  const char *name = names[data[0] % names.size()];
  sub_iconv_policy policy = data[1] % 2 ? SUB_ICONV_STRICT : SUB_ICONV_REPLACE;
  std::string in(reinterpret_cast<const char *>(data) + 2, size - 2);
  if (std::string(name) == "UHC" && in.find("\xA2\xE8") != std::string::npos) return 0;
  conversion builtin = run(true, name, in, policy), platform = run(false, name, in, policy);
  if (builtin.rc != platform.rc) fuzzcheck::fail("the converters disagree on success");
  if (builtin.text != platform.text) fuzzcheck::fail("the converters give different text");
  if (builtin.replaced != platform.replaced) fuzzcheck::fail("the converters count replacements differently");
  if (builtin.rc == 0 && !valid_utf8(builtin.text)) fuzzcheck::fail("the text is not UTF-8");
  return 0;
}
