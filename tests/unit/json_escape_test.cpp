// JSON strings against yyjson's own writer, after an independent repair of
// their ill-formed UTF-8.
#include "sub_util/json_escape.h"

#include <gtest/gtest.h>
#include <yyjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

// A string as yyjson writes it, quotes taken off, after the independent
// repair of its ill-formed sequences.
std::string reference_string(const std::string &text) {
  const std::string repaired = fuzzcheck::repair_utf8(text.data(), text.size());
  yyjson_mut_doc *doc = yyjson_mut_doc_new(nullptr);
  yyjson_mut_doc_set_root(doc, yyjson_mut_strncpy(doc, repaired.data(), repaired.size()));
  size_t len = 0;
  char *json = yyjson_mut_write(doc, 0, &len);
  std::string out = json && len >= 2 ? std::string(json + 1, len - 2) : "(yyjson refused the string)";
  free(json);
  yyjson_mut_doc_free(doc);
  return out;
}

// sub_json_escape of the text from a heap block of exactly `readable` bytes,
// so that a sanitizer build sees any read beyond them.
std::string escaped(const std::string &text, size_t readable) {
  std::unique_ptr<char[]> in(new char[readable]);
  memset(in.get(), 'x', readable);
  memcpy(in.get(), text.data(), text.size());
  std::vector<char> out(sub_json_escape_room(text.size()));
  char *end = sub_json_escape(out.data(), in.get(), text.size(), readable);
  return std::string(out.data(), end);
}

// Sequences that end a plain run, well-formed or not, next to the edges of
// their ranges: each second byte that E0, ED, F0 and F4 narrow, a lead with
// nothing after it, stray continuation bytes, bytes no sequence holds, and
// the characters JSON escapes.
const char *const kProbes[] = {
    "\xC3\xA9",
    "\xDF\xBF",
    "\xE2\x82\xAC",
    "\xE0\xA0\x80",
    "\xE0\x9F\xBF",
    "\xED\x9F\xBF",
    "\xED\xA0\x80",
    "\xEF\xBF\xBF",
    "\xF0\x90\x80\x80",
    "\xF0\x8F\xBF\xBF",
    "\xF4\x8F\xBF\xBF",
    "\xF4\x90\x80\x80",
    "\xF0\x9F\x98\x80",
    "\xC0\x80",
    "\xC1\xBF",
    "\xC2",
    "\xE2\x82",
    "\xF0\x9F\x98",
    "\x80",
    "\xBF\x80\xBF\x80\xBF",
    "\xF5\x80\x80\x80",
    "\xF8",
    "\xFF",
    "\xC3\xA9\xA9",
    "\xE2\xE2\x82\xAC",
    "\"",
    "\\",
    "\x01",
    "\x1F",
    "\n",
    "\x7F",
    "/",
};

// Every probe at every place of plain lines of 1 to 48 bytes, so that it
// falls on, before and after each 16-byte edge and at the very end; read
// from a block that ends with the line, and from one with room past it.
TEST(JsonEscape, EveryProbeAtEveryPlaceMatchesYyjson) {
  for (const char *probe : kProbes) {
    for (size_t length = 1; length <= 48; length++) {
      for (size_t at = 0; at < length; at++) {
        std::string line(length, 'a');
        line.replace(at, std::string::npos, probe);
        line.resize(std::max(line.size(), length), 'b');
        const std::string want = reference_string(line);
        ASSERT_EQ(escaped(line, line.size()), want) << "probe " << probe << " at " << at << " of " << length;
        ASSERT_EQ(escaped(line, line.size() + 15), want) << "probe " << probe << " at " << at << " of " << length;
      }
    }
  }
}

// Two probes in one line, in every pair of places up to 40 bytes: a fault
// after a well-formed sequence that crossed a block edge, and the reverse.
TEST(JsonEscape, PairsOfProbesMatchYyjson) {
  for (const char *first : kProbes) {
    for (const char *second : kProbes) {
      for (size_t at = 10; at < 20; at++) {
        for (size_t gap = 0; gap < 20; gap += 3) {
          std::string line(at, 'a');
          line += first;
          line += std::string(gap, 'c');
          line += second;
          line += "zz";
          ASSERT_EQ(escaped(line, line.size()), reference_string(line)) << first << " at " << at << ", " << second;
        }
      }
    }
  }
}

TEST(JsonEscape, EmptyAndLongPlainText) {
  EXPECT_EQ(escaped("", 0), "");
  std::string text;
  while (text.size() < 1000) text += "caf\xC3\xA9 \xE5\xAD\x97\xE5\xB9\x95 \xF0\x9F\x98\x80 plain words, ";
  EXPECT_EQ(escaped(text, text.size()), text);
}

}  // namespace
