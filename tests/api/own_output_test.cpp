// A host may hand the library its own results back: the document, a cue
// line, a warning or the error text as the input, or as the encoding name.
// The parse must read them as it would read a copy, although the reset that
// begins it releases the memory they live in.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct result {
  int rc;
  int format;
  std::string error;
  std::string json;
  std::vector<subtest::cue> cues;
  std::vector<std::string> warnings;
  bool operator==(const result &) const = default;
};

void PrintTo(const result &r, std::ostream *os) {
  *os << "rc " << r.rc << ", format " << r.format << ", error \"" << r.error << "\", " << r.cues.size() << " cues, "
      << r.warnings.size() << " warnings, document " << r.json;
}

result read_result(int rc) {
  return {rc, sub_detected_format(), sub_last_error(), sub_result_json(), subtest::cues(), subtest::warnings()};
}

// A first parse whose results are then passed back in.
struct own_case {
  const char *name;
  std::string first;                      // parsed first, automatic mode
  std::function<const char *()> pointer;  // into its results
  bool as_encoding;                       // the pointer names the encoding, else it is the input
  int format;
};

// The first line is a MicroDVD file of its own, the second an encoding name.
const std::string kSrt =
    "1\n00:00:01,000 --> 00:00:02,000\n{25}{50}frames\n\n2\n00:00:05,000 --> 00:00:06,000\nutf-8\n";
const std::string kCp1252 =
    "1\n00:00:01,000 --> 00:00:02,000\nCaf\xE9 cr\xE8me br\xFBl\xE9\x65\n\n"
    "2\n00:00:03,000 --> 00:00:04,000\n\xC0 bient\xF4t, na\xEFve \xE9l\xE8ve \x93quoted\x94\n";

const own_case kCases[] = {
    {"document", kSrt, [] { return sub_result_json(); }, false, SUB_FORMAT_AUTO},
    {"document_as_acfun", kSrt, [] { return sub_result_json(); }, false, SUB_FORMAT_ACFUN},
    {"cue_line", kSrt, [] { return sub_cue_line(0, 0); }, false, SUB_FORMAT_AUTO},
    {"cue_line_as_encoding", kSrt, [] { return sub_cue_line(1, 0); }, true, SUB_FORMAT_SRT},
    {"warning", kCp1252, [] { return sub_warning(0); }, false, SUB_FORMAT_AUTO},
    {"warning_as_encoding", kCp1252, [] { return sub_warning(0); }, true, SUB_FORMAT_SRT},
    {"error_text", "no cue here", [] { return sub_last_error(); }, false, SUB_FORMAT_AUTO},
    {"error_text_as_encoding", "no cue here", [] { return sub_last_error(); }, true, SUB_FORMAT_SRT},
};

void PrintTo(const own_case &c, std::ostream *os) { *os << c.name; }

class OwnOutput : public ::testing::TestWithParam<own_case> {};

TEST_P(OwnOutput, ParsesAsACopy) {
  const own_case &c = GetParam();
  const std::string other = "1\n00:00:07,000 --> 00:00:08,000\nother\n";
  subtest::parse(c.first);
  const char *p = c.pointer();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(*p, '\0');
  const std::string copy = p;

  // What a copy gives: the input passed with the copy, or the other file
  // read with the copy as its encoding name.
  auto parse_with = [&](const char *arg) {
    return c.as_encoding ? sub_parse(other.data(), other.size(), c.format, arg)
                         : sub_parse(arg, strlen(arg), c.format, nullptr);
  };
  subtest::parse(c.first);
  const result want = read_result(parse_with(copy.c_str()));

  subtest::parse(c.first);
  p = c.pointer();
  ASSERT_EQ(std::string(p), copy);
  EXPECT_EQ(read_result(parse_with(p)), want);
}

INSTANTIATE_TEST_SUITE_P(Results, OwnOutput, ::testing::ValuesIn(kCases), subtest::case_name{});

}  // namespace
