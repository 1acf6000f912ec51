// SAMI through the public interface.
#include <gtest/gtest.h>

#include "test_support.h"

using subtest::cue;
using subtest::cues;
using subtest::parse;

namespace {

// One row of the table. When the expected list is empty, the test wants the parse to fail with the
// error for no cues, so a row can't describe a successful parse without cues.
struct sami_case {
  const char *name;
  std::string body;  // placed inside <SAMI><BODY> ... </BODY></SAMI>
  // Cues in the order of their SYNC tags, not of their times: the row with a backwards start lists
  // 4000 before 2000.
  std::vector<cue> expected;
};

// The last caption in the body runs on to the end of the document, so the line end and the closing
// BODY and SAMI tags added here fall inside it. Each row that ends in a cue thus also checks that
// these leave nothing in its text and add nothing to its length: 100 bytes of text still last 6802
// ms.
std::string document(const std::string &body) {
  return "<SAMI>\n<HEAD><TITLE>t</TITLE></HEAD>\n<BODY>\n" + body + "\n</BODY>\n</SAMI>\n";
}

// A cue ends at the next start that was accepted, so in the row with a space after the equals sign
// the first cue runs to 4000, past the refused 2000. A start that lies before the cue's own is not
// used as its end: 4000 followed by 2000 gives 4000 to 5000. The last cue's span follows its text
// length; the expected values fit bytes * 10000 / 147 rounded down (15 give 1020, 147 give 10000),
// with 1000 for short texts. A start of 2147483000 plus 1000 passes 2147483647, so that cue is
// dropped.
const sami_case kCases[] = {
    {"blank_sync_ends_caption",
     "<SYNC Start=1000><P Class=ENCC>Hello\n<SYNC Start=3000><P Class=ENCC>&nbsp;\n<SYNC Start=5000><P>Bye",
     {{1000, 3000, {"Hello"}}, {5000, 6000, {"Bye"}}}},
    {"br_and_source_lines",
     "<SYNC Start=1000>Line one<br>Line two<BR/>three<br />four\n<SYNC Start=2000>x\nLine five",
     {{1000, 2000, {"Line one", "Line two", "three", "four"}}, {2000, 3000, {"x", "Line five"}}}},
    {"leading_paragraph_removed", "<SYNC Start=1000><P Class=ENCC>Hi</P>", {{1000, 2000, {"Hi"}}}},
    {"font_only_kept", "<SYNC Start=1000><font color=red>Hi</font>", {{1000, 2000, {"<font color=red>Hi</font>"}}}},
    {"junk_before_paragraph", "<SYNC Start=1000>junk<P>Hi", {{1000, 2000, {"Hi"}}}},
    {"only_first_paragraph_tag", "<SYNC Start=1000><P>one<P>two", {{1000, 2000, {"one<P>two"}}}},
    {"font_before_paragraph", "<SYNC Start=1000><font color=red>x</font><P>Hi", {{1000, 2000, {"Hi"}}}},
    {"quoted_starts", "<SYNC Start=\"1000\">a<SYNC Start='2000'>b", {{1000, 2000, {"a"}}, {2000, 3000, {"b"}}}},
    {"space_after_equals_no_entry",
     "<SYNC Start=1000>a<SYNC Start= 2000>b<SYNC Start=4000>c",
     {{1000, 4000, {"a"}}, {4000, 5000, {"c"}}}},
    {"end_attribute_ignored",
     "<SYNC Start=1000 End=2000>a<SYNC Start=3000>b",
     {{1000, 3000, {"a"}}, {3000, 4000, {"b"}}}},
    {"encrypted_form",
     "<SYNC Encrypted=\"true\" Start=1000>a<sync encrypted=\"TRUE\" start=2000>b",
     {{1000, 2000, {"a"}}, {2000, 3000, {"b"}}}},
    {"other_spelling_is_caption_text",
     "<SYNC Start=1000>a<SYNC ID=2 Start=3000>b",
     {{1000, 2000, {"a<SYNC ID=2 Start=3000>b"}}}},
    {"last_caption_long", "<SYNC Start=0>" + std::string(147, 'x'), {{0, 10000, {std::string(147, 'x')}}}},
    {"last_caption_100_bytes", "<SYNC Start=0>" + std::string(100, 'x'), {{0, 6802, {std::string(100, 'x')}}}},
    {"last_caption_15_bytes_tags_not_counted",
     "<SYNC Start=0><i>" + std::string(15, 'x') + "</i>",
     {{0, 1020, {"<i>" + std::string(15, 'x') + "</i>"}}}},
    {"backwards_start", "<SYNC Start=4000>a<SYNC Start=2000>b", {{4000, 5000, {"a"}}, {2000, 3000, {"b"}}}},
    {"white_space_runs", "<SYNC Start=1000>a \t\r b\n  c  \n", {{1000, 2000, {"a b", "c"}}}},
    {"white_space_single_blanks",
     "<SYNC Start=1000>a b\tc\rd e\n<SYNC Start=2000>one two three  four \t<SYNC Start=3000>z",
     {{1000, 2000, {"a b c d e"}}, {2000, 3000, {"one two three four"}}, {3000, 4000, {"z"}}}},
    {"white_space_run_after_spaces", "<SYNC Start=1000>a b c \t d\t\te", {{1000, 2000, {"a b c d e"}}}},
    // Runs at the edges of 16-byte blocks, in the blocks and after them, and
    // a blank as the last byte of a block.
    {"white_space_run_across_block_edge",
     "<SYNC Start=1000>aaaaaaaaaaaaaaa  b cccccccccccccccc<SYNC Start=2000>aaaaaaaaaaaaaaaa\tbcccccccccccccccc"
     "<SYNC Start=3000>aaaaaaaaaaaaaaa <SYNC Start=4000>aaaaaaaaaaaaaa b  c<SYNC Start=5000>z",
     {{1000, 2000, {"aaaaaaaaaaaaaaa b cccccccccccccccc"}},
      {2000, 3000, {"aaaaaaaaaaaaaaaa bcccccccccccccccc"}},
      {3000, 4000, {"aaaaaaaaaaaaaaa"}},
      {4000, 5000, {"aaaaaaaaaaaaaa b c"}},
      {5000, 6000, {"z"}}}},
    {"nbsp_trimmed", "<SYNC Start=1000>&nbsp;&nbsp;x", {{1000, 2000, {"x"}}}},
    {"blank_sync_spellings",
     "<SYNC Start=1000>a<SYNC Start=2000>&NBSP; \r\n\t&nbsp;&nbsp;<SYNC Start=3000>b<SYNC Start=4000>&Nbsp;"
     "<SYNC Start=5000>&nbsp<SYNC Start=6000>&nbsp;x&nbsp;<SYNC Start=7000>&nbsp;&amp;<SYNC Start=8000>z",
     {{1000, 2000, {"a"}},
      {3000, 4000, {"b"}},
      {4000, 5000, {"&Nbsp;"}},
      {5000, 6000, {"&nbsp"}},
      {6000, 7000, {"x"}},
      {7000, 8000, {"&"}},
      {8000, 9000, {"z"}}}},
    {"closing_tags_removed", "<SYNC Start=1000><P>a</p></SYNC></body></sami>", {{1000, 2000, {"a"}}}},
    {"closing_tag_formed_by_removal", "<SYNC Start=1000><P>a</</p>p>b<</P>/p>c", {{1000, 2000, {"abc"}}}},
    {"closing_tag_of_earlier_step_left", "<SYNC Start=1000><P>a</bo</sami>dy>b", {{1000, 2000, {"a</body>b"}}}},
    {"div_tags_removed", "<SYNC Start=1000><P><div class=x>a</div><DIV>b</DIV>", {{1000, 2000, {"ab"}}}},
    {"div_formed_by_removal", "<SYNC Start=1000><P>x<di<div>v y>z", {{1000, 2000, {"xz"}}}},
    {"div_without_close_stays", "<SYNC Start=1000><P>x<div y", {{1000, 2000, {"x<div y"}}}},
    {"div_removal_reaches_back", "<SYNC Start=1000><P>a<d<div>iv b>c", {{1000, 2000, {"ac"}}}},
    {"entities_decoded", "<SYNC Start=1000>a &amp; b &#233;", {{1000, 2000, {"a & b \xC3\xA9"}}}},
    {"start_digits_capped_at_31", "<SYNC Start=" + std::string(40, '0') + "1000>a", {{0, 1000, {"a"}}}},
    {"start_beyond_32_bits_no_entry",
     "<SYNC Start=1000>a<SYNC Start=2147483648>b<SYNC Start=9999999999999999999999999999999>c<SYNC Start=3000>d",
     {{1000, 3000, {"a"}}, {3000, 4000, {"d"}}}},
    {"span_beyond_32_bits_dropped", "<SYNC Start=2147483000>a", {}},
    {"start_of_every_digit_count",
     "<SYNC Start=1>a<SYNC Start=22>b<SYNC Start=333>c<SYNC Start=4444>d<SYNC Start=55555>e<SYNC Start=666666>f"
     "<SYNC Start=7777777>g<SYNC Start=88888888>h<SYNC Start=999999999>i",
     {{1, 22, {"a"}},
      {22, 333, {"b"}},
      {333, 4444, {"c"}},
      {4444, 55555, {"d"}},
      {55555, 666666, {"e"}},
      {666666, 7777777, {"f"}},
      {7777777, 88888888, {"g"}},
      {88888888, 999999999, {"h"}},
      {999999999, 1000000999, {"i"}}}},
    {"start_digits_end_at_their_ascii_neighbours",
     "<SYNC Start=1000/>a<SYNC Start=00002000:>b",
     {{1000, 2000, {"a"}}, {2000, 3000, {"b"}}}},
    {"no_digits_anywhere", "<SYNC Start=x>a", {}},
    // Captions whose only tags are line breaks after a paragraph tag are
    // cleaned in one scan; any other tag, or a stray '>', takes the steps.
    {"one_scan_breaks_any_case",
     "<SYNC Start=1000><P Class=ENCC>one<BR>two<Br/>three<bra>four\nfive<SYNC Start=2000><p>x<SYNC Start=3000>z",
     {{1000, 2000, {"one", "two", "three", "four", "five"}}, {2000, 3000, {"x"}}, {3000, 4000, {"z"}}}},
    {"one_scan_blanks_around_breaks",
     "<SYNC Start=1000>  <P>  a  <br>  b \t<br><br>c<SYNC Start=2000>z",
     {{1000, 2000, {"a", "b", "c"}}, {2000, 3000, {"z"}}}},
    {"one_scan_break_at_block_edges",
     "<SYNC Start=1000><P>aaaaaaaaaaaa<br>b<SYNC Start=2000><P>aaaaaaaaaaaaa<br>b<SYNC Start=3000>"
     "<P>aaaaaaaaaaaaaa<br>b<SYNC Start=4000>z",
     {{1000, 2000, {"aaaaaaaaaaaa", "b"}},
      {2000, 3000, {"aaaaaaaaaaaaa", "b"}},
      {3000, 4000, {"aaaaaaaaaaaaaa", "b"}},
      {4000, 5000, {"z"}}}},
    {"one_scan_references_in_tag_and_text",
     "<SYNC Start=1000><P title=a&b>x&amp;y<SYNC Start=2000>&amp;junk<P>Hi &lt;<SYNC Start=3000>z",
     {{1000, 2000, {"x&y"}}, {2000, 3000, {"Hi <"}}, {3000, 4000, {"z"}}}},
    {"one_scan_ends_at_encrypted_form",
     "<SYNC Start=1000><P>a<br>b<SYNC Encrypted=\"true\" Start=2000><P>c<SYNC Start=3000>z",
     {{1000, 2000, {"a", "b"}}, {2000, 3000, {"c"}}, {3000, 4000, {"z"}}}},
    {"one_scan_ends_at_sync_without_digits",
     "<SYNC Start=1000><P>a<br>b<SYNC Start=x>c<SYNC Start=2000>d<SYNC Start=3000>z",
     {{1000, 2000, {"a", "b"}}, {2000, 3000, {"d"}}, {3000, 4000, {"z"}}}},
    {"one_scan_empty_caption",
     "<SYNC Start=1000><SYNC Start=2000>a<SYNC Start=3000>z",
     {{2000, 3000, {"a"}}, {3000, 4000, {"z"}}}},
    {"steps_for_paragraph_after_break",
     "<SYNC Start=1000>a<br><P>b<SYNC Start=2000>c<br>d<p>e<SYNC Start=3000><P>f<br>g<p>h<SYNC Start=4000>z",
     {{1000, 2000, {"b"}}, {2000, 3000, {"e"}}, {3000, 4000, {"f", "g<p>h"}}, {4000, 5000, {"z"}}}},
    {"steps_for_stray_gt",
     "<SYNC Start=1000>a>b<SYNC Start=2000><P>c>d<SYNC Start=3000>z",
     {{1000, 2000, {"a>b"}}, {2000, 3000, {"c>d"}}, {3000, 4000, {"z"}}}},
    {"steps_for_tags_cut_by_next_sync",
     "<SYNC Start=1000><P x<SYNC Start=2000>a<br<SYNC Start=3000>z",
     {{1000, 2000, {"<P x"}}, {2000, 3000, {"a<br"}}, {3000, 4000, {"z"}}}},
    {"steps_for_other_tags",
     "<SYNC Start=1000><P>a<SYNC ID=2>b<SYNC Start=2000>c<i>d</i><SYNC Start=3000>z",
     {{1000, 2000, {"a<SYNC ID=2>b"}}, {2000, 3000, {"c<i>d</i>"}}, {3000, 4000, {"z"}}}},
};

// Has no state of its own: the row comes from GetParam, and the results are read back from the
// library, which holds those of the latest parse.
class SamiCases : public ::testing::TestWithParam<sami_case> {};

TEST_P(SamiCases, Parses) {
  const sami_case &c = GetParam();
  int rc = parse(document(c.body), SUB_FORMAT_SAMI);
  // Compared before the return code is looked at and for both kinds of row, so a failed parse must
  // also leave no cues behind.
  EXPECT_EQ(cues(), c.expected);
  // The message is checked along with the code because other SAMI failures share SUB_ERR_NO_CUES
  // and differ only in their text.
  if (c.expected.empty()) {
    EXPECT_EQ(rc, SUB_ERR_NO_CUES);
    EXPECT_STREQ(sub_last_error(), "no SAMI cues");
  } else {
    EXPECT_EQ(rc, SUB_OK) << sub_last_error();
    EXPECT_EQ(sub_detected_format(), SUB_FORMAT_SAMI);
  }
}

// A row added to kCases becomes a test of its own without a change here. gtest requires the names
// made by the generator to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Sami, SamiCases, ::testing::ValuesIn(kCases), subtest::case_name());

// Two failures with one code, told apart by their messages. In the first text a SYNC tag is found,
// but ID stands before Start, which is not an accepted form, so no entry comes of it. In the
// second a TAB follows the tag name instead of a space, and the text counts as having no SYNC tag
// at all.
TEST(Sami, Failures) {
  EXPECT_EQ(parse("<SAMI><BODY><SYNC ID=1 Start=1000>a</BODY></SAMI>", SUB_FORMAT_SAMI), SUB_ERR_NO_CUES);
  EXPECT_STREQ(sub_last_error(), "no SAMI cues");
  EXPECT_EQ(parse("<SAMI><BODY><SYNC\tStart=1000>a</BODY></SAMI>", SUB_FORMAT_SAMI), SUB_ERR_NO_CUES);
  EXPECT_STREQ(sub_last_error(), "SAMI: no <SYNC");
}

TEST(Sami, TagsWithoutCloseAtEndOfText) {
  // Without its '>' the br is no line break and stays in the cue as text.
  ASSERT_EQ(parse("<SYNC Start=1000>a<br", SUB_FORMAT_SAMI), SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"a<br"}}}));
  // The end of 2000 proves little here, as the second start and the 1000 ms span of a short last
  // caption both give it. What counts is that the unclosed tag neither leaks into the first cue's
  // text nor makes a second cue.
  ASSERT_EQ(parse("<SYNC Start=1000>a<SYNC Start=2000 b", SUB_FORMAT_SAMI), SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"a"}}}));
}

// The caption's last byte ends the text: a tag there, closed or not.
TEST(Sami, CaptionAtTheEndOfTheText) {
  // Each text with the one line it must give; this table hides the file's kCases inside the test.
  // A closed br at the end adds no empty line, while unclosed tags stay as text. The last two rows
  // end the file inside a start's digits, with seven digits and with exactly eight, and the
  // unfinished tag must still end the caption before it.
  const std::pair<const char *, const char *> kCases[] = {
      {"<SYNC Start=1000><P>a<br>", "a"},
      {"<SYNC Start=1000><P>a<", "a<"},
      {"<SYNC Start=1000><P>a<b", "a<b"},
      {"<SYNC Start=1000><P>a<br", "a<br"},
      {"<SYNC Start=1000><p", "<p"},
      {"<SYNC Start=1000><P>a&", "a&"},
      {"<SYNC Start=1000><P>a>", "a>"},
      {"<SYNC Start=1000><P>a<SYNC Start=2000>", "a"},
      {"<SYNC Start=1000>a<SYNC Start=0002000", "a"},
      {"<SYNC Start=1000>a<SYNC Start=00002000", "a"},
  };
  for (const auto &[text, line] : kCases) {
    ASSERT_EQ(parse(text, SUB_FORMAT_SAMI), SUB_OK) << text;
    // One time range serves all rows: a short last caption lasts 1000 ms, and the rows with a
    // second SYNC start it at 2000.
    EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {line}}})) << text;
  }
}

// A TAB, a CR, a second space or an '&' at every place of captions of 1 to
// 40 bytes: in the 16-byte blocks, in the last bytes after them, and as the
// very last byte.
TEST(Sami, BlanksAndReferencesAtEveryPlace) {
  // The text put in and the single byte it must become. The second value also picks the trimming
  // below: a blank is cut at either end of the caption, an '&' is kept everywhere.
  const std::pair<const char *, char> kInserts[] = {{"\t", ' '}, {"\r", ' '}, {"  ", ' '}, {"&amp;", '&'}, {"&", '&'}};
  for (size_t len = 1; len <= 40; len++) {
    for (size_t at = 0; at < len; at++) {
      for (const auto &[insert, becomes] : kInserts) {
        std::string caption(len, 'x');
        // One x gives way to one to five bytes, so the caption may be longer than len, while the
        // expected text has exactly len bytes before trimming.
        caption.replace(at, 1, insert);
        std::string expected(len, 'x');
        expected[at] = becomes;
        // A blank at the first place is cut from the front, one at the last place from the back,
        // and one in between stays as a single space. With len 5 and at 4, "xxxx " becomes "xxxx".
        // With len 1 the only byte is both first and last, and substr(1) leaves an empty string.
        if (becomes == ' ')
          expected = expected.substr(at == 0 ? 1 : 0, at == len - 1 && at != 0 ? len - 1 : std::string::npos);
        // A caption of nothing but a blank makes no cue, so the list of two cues below would not
        // fit it.
        if (expected.empty()) continue;
        // The second SYNC puts a '<' right after the caption's last byte and fixes its end at
        // 2000. As the last caption, a long one would get an end that grows with its length.
        ASSERT_EQ(parse("<SYNC Start=1000>" + caption + "<SYNC Start=2000>z", SUB_FORMAT_SAMI), SUB_OK);
        // An ASSERT, so the first mismatch ends the test instead of being reported again for
        // thousands of combinations.
        ASSERT_EQ(cues(), (std::vector<cue>{{1000, 2000, {expected}}, {2000, 3000, {"z"}}}))
            << len << " bytes, " << insert << " at " << at;
      }
    }
  }
}

TEST(Sami, NulEndsTheText) {
  // The length of 37 is needed: without it the string would be built only up to the NUL, and the
  // parser would never be given the second SYNC. It counts 17 bytes for each tag, one for each
  // letter and one for the NUL, and must change with the text.
  const std::string doc("<SYNC Start=1000>a\0<SYNC Start=2000>b", 37);
  ASSERT_EQ(subtest::parse(doc, SUB_FORMAT_SAMI), SUB_OK);
  // The missing second cue is the proof here; the end of 2000 would be the same if the second SYNC
  // had been read.
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"a"}}}));
}

}  // namespace
