// JSON strings against yyjson's own writer, after an independent repair of
// their ill-formed UTF-8.
#include "sub_util/json_escape.h"

#include <gtest/gtest.h>
#include <yyjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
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

const std::vector<sub_json_escaper> &escapers() {
  static const std::vector<sub_json_escaper> all = [] {
    size_t count = 0;
    const sub_json_escaper *list = sub_json_escapers(&count);
    return std::vector<sub_json_escaper>(list, list + count);
  }();
  return all;
}

// The text escaped by sub_json_escape, from a heap block of exactly
// `readable` bytes, so that a sanitizer build sees any read beyond them, and
// into one of exactly the room it asks for. Every other way must write the
// same; a difference comes back named, so that the comparison fails.
std::string escaped(const std::string &text, size_t readable) {
  std::unique_ptr<char[]> in(new char[readable]);
  memset(in.get(), 'x', readable);
  memcpy(in.get(), text.data(), text.size());
  auto run = [&](char *(*escape)(char *, const char *, size_t, size_t)) {
    std::unique_ptr<char[]> out(new char[sub_json_escape_room(text.size())]);
    return std::string(out.get(), escape(out.get(), in.get(), text.size(), readable));
  };
  const std::string result = run(sub_json_escape);
  for (const sub_json_escaper &way : escapers())
    if (run(way.escape) != result) return std::string("(") + way.name + " differs: " + run(way.escape) + ")";
  return result;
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

// Every probe at every place of plain lines of 1 to 72 bytes, so that it
// falls on, before and after each 16 and 32-byte edge and at the very end; read
// from a block that ends with the line, and from one with room past it.
TEST(JsonEscape, EveryProbeAtEveryPlaceMatchesYyjson) {
  for (const char *probe : kProbes) {
    for (size_t length = 1; length <= 72; length++) {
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

// Two probes in one line, the first just before the 16 or the 32-byte edge
// and the second after it: a fault after a well-formed sequence that crossed
// a block edge, a fault or an escape right after the bytes a fault made go
// byte by byte, and the reverse.
TEST(JsonEscape, PairsOfProbesMatchYyjson) {
  for (const char *first : kProbes) {
    for (const char *second : kProbes) {
      for (size_t at = 10; at < 36; at = at == 19 ? 26 : at + 1) {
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

// Blocks with many bytes to escape: each is written in its turn and the
// plain bytes between are copied again, up to a fault or the block's end.
TEST(JsonEscape, ManyEscapesInOneBlockMatchYyjson) {
  std::string controls;
  for (int c = 0; c < 0x20; c++) controls += static_cast<char>(c);
  const std::string cases[] = {
      std::string(70, '"'),
      controls,
      controls + controls + "\x7F",
      "a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r\\s",
      "{\\an8}{\\i1}Where are you going{\\i0}\\Ntonight, my \"friend\"?",
      "\"\\\n\xC3\xA9\t\x80zz\"",
      "\"x\xE5\xAD\x97\"\xE2\x82\"\x01\xF0\x9F\x98\x80\\",
      std::string(29, 'a') + "\"\\\n\r" + std::string(29, 'b') + "\t\"",
      std::string(30, 'a') + "\"\xC3" + "\"",
  };
  for (const std::string &text : cases) {
    for (size_t readable : {text.size(), text.size() + 15})
      ASSERT_EQ(escaped(text, readable), reference_string(text)) << ::testing::PrintToString(text);
  }
}

// Texts of up to a few blocks in random pieces, escapes, faults and runs of
// them among well-formed text, each way held to the reference.
TEST(JsonEscape, RandomTextsMatchYyjson) {
  const char *const pieces[] = {"plain words ", "a",        "\xC3\xA9", "\xE5\xAD\x97", "\xF0\x9F\x98\x80",
                                "\"",           "\\",       "\n",       "\x01",         "\x80",
                                "\xE2\x82",     "\xF4\x90", "\xFF",     "\xC0\x80"};
  std::mt19937 rng(2026);
  for (int round = 0; round < 20000; round++) {
    std::string text;
    size_t target = rng() % 200;
    while (text.size() < target) text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    for (size_t readable : {text.size(), text.size() + 15})
      ASSERT_EQ(escaped(text, readable), reference_string(text)) << ::testing::PrintToString(text);
  }
}

// Every 64-bit Arm processor has NEON: its way must be among those held to
// the reference here, and the one the JSON writer uses.
TEST(JsonEscape, ArmHasItsNeonWay) {
#if defined(__aarch64__)
  ASSERT_FALSE(escapers().empty());
  EXPECT_STREQ(escapers().back().name, "neon");
#else
  GTEST_SKIP() << "not a 64-bit Arm build";
#endif
}

TEST(JsonEscape, EmptyAndLongPlainText) {
  EXPECT_EQ(escaped("", 0), "");
  std::string text;
  while (text.size() < 1000) text += "caf\xC3\xA9 \xE5\xAD\x97\xE5\xB9\x95 \xF0\x9F\x98\x80 plain words, ";
  EXPECT_EQ(escaped(text, text.size()), text);
}

}  // namespace
