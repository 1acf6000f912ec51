// YouTube timed-text XML through the public interface.
#include <gtest/gtest.h>

#include "test_support.h"

using subtest::cue;
using subtest::cues;
using subtest::parse;

namespace {

// Rows of timed-text elements are wrapped in a transcript document, parsed with the format forced
// to YTXML and compared with the expected cues. The start and dur attributes are seconds, and a
// cue ends at their sum in milliseconds. An empty expected list means that the parse itself must
// fail. The tests after the table parse bare elements without the wrapper, because they depend on
// where the text ends.
struct ytxml_case {
  const char *name;
  // A std::string, since some rows are joined at run time from long runs of one character.
  std::string elements;  // placed inside <transcript> ... </transcript>
  // An element gives one cue with a single line: a br tag or a raw line break becomes a newline
  // inside that string and does not start a second entry.
  std::vector<cue> expected;
};

// Times go through single precision and are then cut to whole milliseconds. The float nearest
// 0.251 lies just below it, so that start becomes 250. Near 2^31 floats are 128 apart, so 2147483
// seconds gives 2147483008 and half a second more gives 2147483520; a full second more passes the
// 32-bit limit and the cue is dropped. In the 511-byte row, 400 filler bytes leave start within
// reach, while 500 push it out and start falls back to 0.
const ytxml_case kCases[] = {
    {"plain", "<text start=\"1.23\" dur=\"2.5\">Hello</text>", {{1230, 3730, {"Hello"}}}},
    {"single_precision",
     "<text start=\"0.251\" dur=\"1.75\">a</text><text start=\"2.001\" dur=\"1\">b</text>",
     {{250, 2000, {"a"}}, {2000, 3001, {"b"}}}},
    {"no_dur", "<text start=\"1\">a</text>", {}},
    {"zero_and_negative_dur", "<text start=\"1\" dur=\"0\">a</text><text start=\"1\" dur=\"-1\">b</text>", {}},
    {"missing_start_is_zero", "<text dur=\"2\">a</text>", {{0, 2000, {"a"}}}},
    {"negative_start_kept", "<text start=\"-1\" dur=\"2\">a</text>", {{-1000, 1000, {"a"}}}},
    {"single_quotes", "<text start='1' dur='1'>a</text>", {{1000, 2000, {"a"}}}},
    {"decoded_once",
     "<text start=\"1\" dur=\"1\">a &amp;#39; b</text><text start=\"2\" dur=\"1\">a &#39; b</text>",
     {{1000, 2000, {"a &#39; b"}}, {2000, 3000, {"a ' b"}}}},
    {"br_breaks_line_markup_dropped",
     "<text start=\"1\" dur=\"1\">Hello<br/>World <font color=\"#fff\">x</font></text>",
     {{1000, 2000, {"Hello\nWorld x"}}}},
    {"br_spellings", "<text start=\"1\" dur=\"1\"><br>a<br />b<BR>c<br/></text>", {{1000, 2000, {"a\nb\nc"}}}},
    {"line_break_kept_in_line", "<text start=\"1\" dur=\"1\">one\ntwo</text>", {{1000, 2000, {"one\ntwo"}}}},
    {"self_closing_then_next",
     "<text start=\"1\" dur=\"1\"/><text start=\"2\" dur=\"1\">b</text>",
     {{2000, 3000, {"b"}}}},
    {"upper_case_name", "<TEXT start=\"1\" dur=\"1\">a</TEXT>", {{1000, 2000, {"a"}}}},
    {"closing_tag_any_case_longer_name_is_markup",
     "<text start=\"1\" dur=\"1\">a</TEXT><text start=\"2\" dur=\"1\">b</texts>c</text>",
     {{1000, 2000, {"a"}}, {2000, 3000, {"bc"}}}},
    {"name_followed_by_tab_or_newline",
     "<text\tstart=\"1\" dur=\"1\">a</text><text\nstart=\"2\" dur=\"1\">b</text><textarea>c</textarea>",
     {}},
    {"blank_or_markup_only", "<text start=\"1\" dur=\"1\">   </text><text start=\"2\" dur=\"1\"><i></i></text>", {}},
    {"no_close_makes_no_cue", "<text start=\"1\" dur=\"1\">a", {}},
    {"document_order",
     "<text start=\"5\" dur=\"1\">a</text><text start=\"1\" dur=\"1\">b</text>",
     {{5000, 6000, {"a"}}, {1000, 2000, {"b"}}}},
    {"nan_and_infinity_unusable",
     "<text start=\"nan\" dur=\"1\">a</text><text start=\"1\" dur=\"inf\">b</text>"
     "<text start=\"1e300\" dur=\"1\">c</text><text start=\"1\" dur=\"1\">d</text>",
     {{1000, 2000, {"d"}}}},
    {"beyond_32_bits_unusable",
     "<text start=\"2147483\" dur=\"1\">a</text><text start=\"2147483\" dur=\"0.5\">b</text>"
     "<text start=\"3000000\" dur=\"1\">c</text>",
     {{2147483008, 2147483648 - 128, {"b"}}}},
    {"values_read_as_the_c_library_reads_them",
     "<text start=\" 1.5\" dur=\"+1\">a</text><text start=\"1e1\" dur=\"0x1\">b</text>"
     "<text start=\"2.5s\" dur=\"\">c</text><text start=\"\" dur=\".5\">d</text>"
     "<text start=\"3.00000000000000000001\" dur=\"1.\">e</text>",
     {{1500, 2500, {"a"}}, {10000, 11000, {"b"}}, {0, 500, {"d"}}, {3000, 4000, {"e"}}}},
    {"blanks_or_other_text_between_elements",
     "<text start=\"1\" dur=\"1\">a</text> \t\r\n <TEXT start=\"2\" dur=\"1\">b</TEXT>junk"
     "<text start=\"3\" dur=\"1\">c</text>\n<texts start=\"4\" dur=\"1\">x</texts>\n<text start=\"5\" "
     "dur=\"1\">e</text>",
     {{1000, 2000, {"a"}}, {2000, 3000, {"b"}}, {3000, 4000, {"c"}}, {5000, 6000, {"e"}}}},
    {"timing_read_from_the_first_511_bytes_of_the_tag",
     "<text dur=\"1\" x=\"" + std::string(400, 'x') + "\" start=\"5\">a</text><text dur=\"1\" x=\"" +
         std::string(500, 'x') + "\" start=\"5\">b</text>",
     {{5000, 6000, {"a"}}, {0, 1000, {"b"}}}},
    {"reference_then_the_closing_tag_or_other_markup",
     "<text start=\"1\" dur=\"1\">a &amp; b</TEXT><text start=\"2\" dur=\"1\">a &amp; b > c</text>"
     "<text start=\"3\" dur=\"1\">a &amp; <i>b</i></text><text start=\"4\" dur=\"1\">a &amp;</texts>b</text>"
     "<text start=\"5\" dur=\"1\">a &amp; b",
     {{1000, 2000, {"a & b"}}, {2000, 3000, {"a & b  c"}}, {3000, 4000, {"a & b"}}, {4000, 5000, {"a &b"}}}},
    {"line_cut_at_65535_bytes_then_the_next_element",
     "<text start=\"1\" dur=\"1\">" + std::string(65540, 'x') + "</text><text start=\"2\" dur=\"1\">next</text>",
     {{1000, 2000, {std::string(65535, 'x')}}, {2000, 3000, {"next"}}}},
    {"blanks_after_lines_in_place",
     "<text start=\"1\" dur=\"1\"> a </text><text start=\"2\" dur=\"1\">b\n</text><text start=\"3\" dur=\"1\">c</text>",
     {{1000, 2000, {"a"}}, {2000, 3000, {"b"}}, {3000, 4000, {"c"}}}},
    {"tags_beside_the_usual_spelling",
     "<text start=\"1.5\" dur=\"2\">a</text><text Start=\"1\" dur=\"1\">b</text>"
     "<text start=\"2\" dur=\"1\" >c</text><text start=\"-1\" dur=\"3\">d</text><text start=\"3\" dur=\"1\"/>"
     "<text start=\"4\"  dur=\"1\">e</text><text start=\"5\" dur='1'>f</text><text start=\"1.2.3\" dur=\"1\">g</text>"
     "<text start=\"" +
         std::string(40, '0') + "7\" dur=\"1\">h</text><text dur=\"1\" start=\"6\">i</text>",
     {{1500, 3500, {"a"}},
      {1000, 2000, {"b"}},
      {2000, 3000, {"c"}},
      {-1000, 2000, {"d"}},
      {4000, 5000, {"e"}},
      {5000, 6000, {"f"}},
      {1200, 2200, {"g"}},
      {7000, 8000, {"h"}},
      {6000, 7000, {"i"}}}},
};

// Carries no state of its own; it ties the row type to the parameterised test.
class YtxmlCases : public ::testing::TestWithParam<ytxml_case> {};

TEST_P(YtxmlCases, Parses) {
  const ytxml_case &c = GetParam();
  // The code is kept and not asserted at once, because some rows expect a failure. The closing
  // transcript tag also follows an element left open, as in no_close_makes_no_cue, and must not
  // count as its end.
  int rc =
      parse("<?xml version=\"1.0\" encoding=\"utf-8\" ?><transcript>" + c.elements + "</transcript>", SUB_FORMAT_YTXML);
  // Compared before the code is looked at, so a failing row also proves that the failed parse left
  // no cues.
  EXPECT_EQ(cues(), c.expected);
  if (c.expected.empty()) {
    // Any error code will do here; the rows do not say which one.
    EXPECT_NE(rc, SUB_OK);
  } else {
    EXPECT_EQ(rc, SUB_OK) << sub_last_error();
    EXPECT_EQ(sub_detected_format(), SUB_FORMAT_YTXML);
  }
}

INSTANTIATE_TEST_SUITE_P(Ytxml, YtxmlCases, ::testing::ValuesIn(kCases), subtest::case_name());

TEST(Ytxml, TagWithoutCloseEndsScanKeepingCues) {
  // The second tag never reaches its ">", so it gives no cue, yet the parse still succeeds on the
  // strength of the first element.
  ASSERT_EQ(parse("<text start=\"1\" dur=\"1\">a</text><text start=\"2\" dur=\"1\"", SUB_FORMAT_YTXML), SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"a"}}}));
}

TEST(Ytxml, DocumentCutAtEveryLengthKeepsTheWholeElements) {
  const std::string first = "<text start=\"1\" dur=\"1\">a</text>";
  const std::string text = first + "<text start=\"2.5\" dur=\"1.25\">b</text>";
  // Starts at the full length of the first element, 32 bytes, and runs to the whole text of 69, so
  // the first cue is due at each length and a success code can be asserted throughout.
  for (size_t len = first.size(); len <= text.size(); len++) {
    ASSERT_EQ(parse(text.substr(0, len), SUB_FORMAT_YTXML), SUB_OK) << len;
    std::vector<cue> expected = {{1000, 2000, {"a"}}};
    // The second cue appears only when the last ">" is there: at 68 bytes the closing tag is still
    // incomplete. Its end is 2.5 + 1.25 = 3.75 seconds.
    if (len == text.size()) expected.push_back({2500, 3750, {"b"}});
    EXPECT_EQ(cues(), expected) << len;
  }
}

TEST(Ytxml, LastElementEndsTheText) {
  // The final ">" is the last byte of the input, so the reader has to accept a closing tag with
  // nothing after it.
  ASSERT_EQ(parse("<text start=\"1\" dur=\"1\">a</text><text start=\"2\" dur=\"1\">b</text>", SUB_FORMAT_YTXML),
            SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"a"}}, {2000, 3000, {"b"}}}));
}

TEST(Ytxml, LongContentIsCut) {
  // 70000 bytes of content exceed the limit on a line, which costs the excess but neither the cue
  // nor the success code. Here no element follows the long one, unlike in the table row.
  ASSERT_EQ(parse("<text start=\"1\" dur=\"1\">" + std::string(70000, 'y') + "</text>", SUB_FORMAT_YTXML), SUB_OK);
  // Wrapped in std::string so that the text is compared and not the pointer.
  EXPECT_EQ(std::string(sub_cue_line(0, 0)), std::string(65535, 'y'));
}

}  // namespace
