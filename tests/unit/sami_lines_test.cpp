// Which SAMI caption lines the parser hands to the store from the text (kept
// there in place) and which as cleaned-up copies: the lines read the same
// either way, ended with their NUL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sub.h"
#include "sub_parsers_rich/sami.h"
#include "sub_util/state.h"
#include "test_support.h"

namespace {

struct sami_line {
  std::string text;
  // True when the stored pointer must lie inside the source text, false when the line must be a
  // copy elsewhere.
  bool in_place;
};

struct sami_lines_case {
  const char *name;
  std::string caption;  // the first caption; a second one follows it
  std::vector<sami_line> lines;
};

// One rewritten line makes the whole caption copies: in "a &amp; b<br>c" the untouched "c" is
// copied too. Running past eight runs differs, since the first eight stay in place and just the
// ninth is copied.
const sami_lines_case kCases[] = {
    {"one line", "<P Class=ENCC>hello there\n", {{"hello there", true}}},
    {"line breaks of every spelling", "<P>a<br>b<BR/>c<br />d", {{"a", true}, {"b", true}, {"c", true}, {"d", true}}},
    {"blanks trimmed at both ends", "<P> a b <br> c \n", {{"a b", true}, {"c", true}}},
    {"text before the paragraph dropped", "x<P>y", {{"y", true}}},
    {"an LF inside a run", "<P>a\nb<br>c", {{"a", true}, {"b", true}, {"c", true}}},
    {"eight runs kept, the ninth copied",
     "<P>1<br>2<br>3<br>4<br>5<br>6<br>7<br>8<br>9",
     {{"1", true},
      {"2", true},
      {"3", true},
      {"4", true},
      {"5", true},
      {"6", true},
      {"7", true},
      {"8", true},
      {"9", false}}},
    {"a reference decoded", "<P>a &amp; b<br>c", {{"a & b", false}, {"c", false}}},
    {"blanks collapsed", "<P>a  b<br>c", {{"a b", false}, {"c", false}}},
    {"a tab and a CR made spaces", "<P>a\tb<br>c\r\n", {{"a b", false}, {"c", false}}},
    {"other tags cleaned up", "<P>c<i>d</i><br>e", {{"c<i>d</i>", false}, {"e", false}}},
};

class SamiLines : public ::testing::TestWithParam<sami_lines_case> {
 protected:
  // The parser stores into the global g_sub, so each case starts from an empty state and leaves
  // none of its cues to the next.
  void SetUp() override { sub_state_reset(); }
  void TearDown() override { sub_state_reset(); }
};

TEST_P(SamiLines, ComeFromTheTextWhereNothingWasRewritten) {
  const sami_lines_case &c = GetParam();
  const std::string source = "<SYNC Start=1000>" + c.caption + "<SYNC Start=2000><P>last";
  // The state's decoded text, padded as the decoder pads it.
  auto *text = static_cast<char *>(calloc(source.size() + SUB_TEXT_PADDING, 1));
  memcpy(text, source.data(), source.size());
  // The state owns the block from here and frees it on reset, so it must come from the malloc
  // family and is not freed in the test.
  g_sub.text = text;
  g_sub.text_len = source.size();

  ASSERT_EQ(sub_parse_sami(text, source.size()), SUB_OK);
  // Views still waiting for their NUL get it here, written over the byte after the line, so this
  // must precede the string comparisons. In the first case the text begins at offset 31 and is 11
  // bytes long, so the NUL replaces the LF at 42.
  sub_cues_terminate_views();
  ASSERT_EQ(g_sub.cue_count, 2);
  const sub_strlist &lines = g_sub.cues[0].lines;
  ASSERT_EQ(lines.count, static_cast<int>(c.lines.size()));
  for (int i = 0; i < lines.count; i++) {
    const sub_line &line = lines.items[i];
    const bool in_text = line.text >= text && line.text < text + source.size();
    // The length and the NUL are checked separately, as a view could have the right length and
    // still run on into the markup.
    EXPECT_EQ(std::string(line.text, line.len), c.lines[i].text) << "line " << i;
    EXPECT_STREQ(line.text, c.lines[i].text.c_str()) << "line " << i;
    EXPECT_EQ(in_text, c.lines[i].in_place) << "line " << i;
  }
  const sub_strlist &last = g_sub.cues[1].lines;
  ASSERT_EQ(last.count, 1);
  EXPECT_STREQ(last.items[0].text, "last");
  // The 4 is the length of "last", whose NUL is the first padding byte.
  EXPECT_EQ(last.items[0].text, text + source.size() - 4) << "the last caption ends on the padding";
}

INSTANTIATE_TEST_SUITE_P(Sami, SamiLines, ::testing::ValuesIn(kCases), subtest::case_name());

}  // namespace
