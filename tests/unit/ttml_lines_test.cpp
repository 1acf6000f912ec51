// Where the TTML parser leaves its cue lines: in the state's text, plain
// lines where they stand and lines with markup written back over their
// paragraph's content once their cue is stored, or copied when the text is
// not the state's own. The lines read the same either way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sub.h"
#include "sub_parsers_rich/ttml.h"
#include "sub_util/state.h"
#include "test_support.h"

namespace {

struct lines_case {
  const char *name;
  std::string content;  // of the first paragraph; a plain one follows it
  std::string line;
};

const std::string kLong(65530, 'x');

const lines_case kCases[] = {
    {"plain", "hello there", "hello there"},
    {"br", "one<br/>two", "one\ntwo"},
    {"span_and_blanks_trimmed", "  <span tts:color=\"red\">red</span> ", "red"},
    {"references", "a &amp; b &#233;", "a & b \xC3\xA9"},
    {"stray_gt", "a>b", "ab"},
    {"tag_left_open_at_the_closing_tag", "a<span", "a"},
    {"cut_at_65535_bytes", kLong + "<br/>" + std::string(10, 'y'), kLong + "\nyyyy"},
};

// Makes source the state's decoded text, padded as the decoder pads it.
char *own_text(const std::string &source) {
  auto *text = static_cast<char *>(calloc(source.size() + SUB_TEXT_PADDING, 1));
  memcpy(text, source.data(), source.size());
  g_sub.text = text;
  g_sub.text_len = source.size();
  return text;
}

class TtmlLines : public ::testing::TestWithParam<lines_case> {
 protected:
  void SetUp() override { sub_state_reset(); }
  void TearDown() override { sub_state_reset(); }
};

std::string document(const std::string &content) {
  return "<tt><body><p begin=\"1s\" end=\"2s\">" + content + "</p>\n<p begin=\"3s\" end=\"4s\">last</p></body></tt>";
}

TEST_P(TtmlLines, StandInTheTextOnceStored) {
  const lines_case &c = GetParam();
  const std::string source = document(c.content);
  char *text = own_text(source);
  ASSERT_EQ(sub_parse_ttml(text, source.size()), SUB_OK);
  ASSERT_EQ(g_sub.cue_count, 2);
  const char *content = text + source.find(c.content);
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(g_sub.cues[i].lines.count, 1);
    const sub_line &line = g_sub.cues[i].lines.items[0];
    EXPECT_EQ(std::string(line.text, line.len), i == 0 ? c.line : "last");
    EXPECT_EQ(line.text[line.len], '\0');
    // Within its own paragraph's content.
    const char *from = i == 0 ? content : text + source.rfind("last");
    const size_t room = i == 0 ? c.content.size() : 4;
    EXPECT_TRUE(line.text >= from && line.text + line.len <= from + room) << "line " << i;
  }
}

// A text that is not the state's own is only read: its lines are copies.
TEST_P(TtmlLines, AnotherTextIsLeftAlone) {
  const lines_case &c = GetParam();
  const std::string source = document(c.content);
  own_text("");
  std::string other = source;
  other.append(SUB_TEXT_PADDING, '\0');
  ASSERT_EQ(sub_parse_ttml(other.data(), source.size()), SUB_OK);
  EXPECT_EQ(other.substr(0, source.size()), source);
  ASSERT_EQ(g_sub.cue_count, 2);
  const sub_line &line = g_sub.cues[0].lines.items[0];
  EXPECT_EQ(std::string(line.text, line.len), c.line);
  EXPECT_FALSE(line.text >= other.data() && line.text < other.data() + other.size());
}

INSTANTIATE_TEST_SUITE_P(Ttml, TtmlLines, ::testing::ValuesIn(kCases), subtest::case_name());

// In a text known to be strict UTF-8, a line that a reference made hold a
// surrogate is copied, so that the text stays strict where its lines stand;
// a line with markup alone is written back.
TEST(TtmlLinesStrict, ASurrogateIsNotWrittenIntoTheText) {
  sub_state_reset();
  const std::string source = document("a&#xD800;b<br/>c") + document("d<br/>e");
  char *text = own_text(source);
  g_sub.text_strict_utf8 = true;
  ASSERT_EQ(sub_parse_ttml(text, source.size()), SUB_OK);
  ASSERT_EQ(g_sub.cue_count, 4);
  const sub_line &surrogate = g_sub.cues[0].lines.items[0], &markup = g_sub.cues[2].lines.items[0];
  EXPECT_EQ(std::string(surrogate.text, surrogate.len),
            "a\xED\xA0\x80"
            "b\nc");
  EXPECT_FALSE(surrogate.text >= text && surrogate.text < text + source.size());
  EXPECT_EQ(std::string(markup.text, markup.len), "d\ne");
  EXPECT_TRUE(markup.text >= text && markup.text < text + source.size());
  sub_state_reset();
}

// A parse that stores no cue leaves the text as it was, for the next parser
// to read: lines with markup are written back only with their cues.
TEST(TtmlLinesUnstored, TextUnchangedWhenNothingIsStored) {
  sub_state_reset();
  const std::string kSources[] = {
      "<p>a<br/>b</p><p>c <span>d</span></p>",                               // untimed, outside a tt root
      "<tt><body><p begin=\"2s\" end=\"1s\">a<br/>b</p></body></tt>",        // ends before it begins
      "<tt><body><p begin=\"1s\" end=\"2s\"><span/> <br/></p></body></tt>",  // blank once cleaned
  };
  for (const std::string &source : kSources) {
    char *text = own_text(source);
    EXPECT_EQ(sub_parse_ttml(text, source.size()), SUB_ERR_NO_CUES) << source;
    EXPECT_EQ(std::string(text, source.size()), source);
    sub_state_reset();
  }
}

}  // namespace
