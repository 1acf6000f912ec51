// ASS/SSA through the public interface.
#include <gtest/gtest.h>

#include "test_support.h"

using subtest::cue;
using subtest::cues;
using subtest::parse;

namespace {

// Ten columns with Text last, so commas after the ninth belong to the text. dialogue() writes its
// fields in this order, and the two must change together.
const std::string kEvents =
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// times holds both the start and the end, "start,end", and fills two columns. Passing them as one
// string lets a row give blanks or malformed times. Nine commas come before the text.
std::string dialogue(const std::string &times, const std::string &text) {
  return "Dialogue: 0," + times + ",Default,,0,0,0,," + text + "\n";
}

// One script that must parse, with its cues as start, end and lines. The list of lines may be
// empty: a text of breaks alone still makes a cue.
struct ass_case {
  const char *name;
  std::string text;
  std::vector<cue> expected;
};

// Times end in hundredths, so 0:00:03.50 is 3500 ms, and 0:00:04:56 with a colon is 4560. Empty
// lines at either end of a text are dropped: \N\Na\N\N leaves just "a". A backslash does not
// escape the one after it, so c\\Nd breaks into "c\" and "d". In the long row the cut at 65535
// bytes falls inside the 65540 x's, and the break and the y behind them are lost.
const ass_case kCases[] = {
    {"commas in text and hard break",
     kEvents + dialogue("0:00:01.00,0:00:03.50", "Hello, world\\NSecond"),
     {{1000, 3500, {"Hello, world", "Second"}}}},
    {"SSA Marked column",
     "[Script Info]\nScriptType: v4.00\n\n[Events]\n"
     "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
     "Dialogue: Marked=0,0:00:01.00,0:00:03.50,Default,,0,0,0,,Hello, world\\NSecond\n",
     {{1000, 3500, {"Hello, world", "Second"}}}},
    {"lowercase break, other codes kept",
     kEvents + dialogue("0:00:01.00,0:00:02.00", "{\\i1}a\\nb\\hc\\\\Nd"),
     {{1000, 2000, {"{\\i1}a", "b\\hc\\", "d"}}}},
    {"comments skipped, prefix optional",
     kEvents + "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,hidden\n" +
         "0,0:00:03.00,0:00:04.00,Default,,0,0,0,,bare\n",
     {{3000, 4000, {"bare"}}}},
    {"start not before end skipped",
     kEvents + dialogue("0:00:02.00,0:00:02.00", "same") + dialogue("0:00:03.00,0:00:02.00", "back") +
         dialogue("0:00:04.00,0:00:05.00", "ok"),
     {{4000, 5000, {"ok"}}}},
    {"blank and short lines skipped, bracket ends the section",
     kEvents + "\n; note\n" + dialogue("0:00:01.00,0:00:02.00", "a") + "[Fonts]\n" +
         dialogue("0:00:03.00,0:00:04.00", "after"),
     {{1000, 2000, {"a"}}}},
    {"later Events section ignored",
     kEvents + dialogue("0:00:01.00,0:00:02.00", "a") + kEvents + dialogue("0:00:03.00,0:00:04.00", "b"),
     {{1000, 2000, {"a"}}}},
    {"lowercase section name",
     "[events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,x\n",
     {{1000, 2000, {"x"}}}},
    {"space after the comma stays", kEvents + dialogue("0:00:01.00,0:00:02.00", " Hi"), {{1000, 2000, {" Hi"}}}},
    {"breaks only give a cue without lines",
     kEvents + dialogue("0:00:01.00,0:00:02.00", "\\N") + dialogue("0:00:03.00,0:00:04.00", "\\N\\Na\\N\\N"),
     {{1000, 2000, {}}, {3000, 4000, {"a"}}}},
    {"Format names trimmed, columns reordered, line trimmed",
     "[Events]\nFormat:   End ,Start,  Text  \n  Dialogue:   0:00:02.00, 0:00:01.00 ,t,u  \n",
     {{1000, 2000, {"t,u"}}}},
    {"no Format key is still the column list",
     "[Events]\nStart,End,Text\n0:00:01.00,0:00:02.00,x\n",
     {{1000, 2000, {"x"}}}},
    {"too few fields skipped",
     kEvents + "Dialogue: 0,0:00:01.00,0:00:02.00,Default\n" + dialogue("0:00:05.00,0:00:06.00", "x"),
     {{5000, 6000, {"x"}}}},
    {"unreadable times skipped",
     kEvents + dialogue("0:00:01.00,-0:00:02.00", "neg") + dialogue("00:01.00,0:00:02.00", "two fields") +
         dialogue(" 0:00:01.5 , 0:00:02.25 ", "blanks around times"),
     {{1500, 2250, {"blanks around times"}}}},
    {"CRLF line ends",
     "[Events]\r\nFormat: Start, End, Text\r\nDialogue: 0:00:01.00,0:00:02.00,a\\Nb\r\n",
     {{1000, 2000, {"a", "b"}}}},
    {"colon before the hundredths",
     kEvents + dialogue("0:00:04:56,0:00:08:90", "third, with a comma"),
     {{4560, 8900, {"third, with a comma"}}}},
    {"text cut at 65535 bytes, the next event whole",
     kEvents + dialogue("0:00:01.00,0:00:02.00", std::string(65540, 'x') + "\\Ny") +
         dialogue("0:00:03.00,0:00:04.00", "next\\Nlast"),
     {{1000, 2000, {std::string(65535, 'x')}}, {3000, 4000, {"next", "last"}}}},
    {"last line without a line end",
     kEvents + dialogue("0:00:01.00,0:00:02.00", "a") + "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,b\\Nc",
     {{1000, 2000, {"a"}}, {3000, 4000, {"b", "c"}}}},
};

class AssCases : public ::testing::TestWithParam<ass_case> {};

TEST_P(AssCases, ParsesAsAss) {
  const ass_case &c = GetParam();
  ASSERT_EQ(parse(c.text, SUB_FORMAT_ASS), SUB_OK) << sub_last_error();
  EXPECT_EQ(cues(), c.expected);
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_ASS);
}

INSTANTIATE_TEST_SUITE_P(Ass, AssCases, ::testing::ValuesIn(kCases), subtest::case_name());

// A script that gives no cue, with the exact message that must explain it.
struct ass_failure {
  const char *name;
  std::string text;
  const char *message;
};

// The messages mark how far the reader got: no section, no usable column list, or columns accepted
// but no event that makes a cue. The line right after [Events] is taken as the column list
// whatever it holds, so a blank one there fails even with a good Format line below it. An empty
// text makes no cue, unlike a text of breaks alone.
const ass_failure kFailures[] = {
    {"no section", "[Script Info]\nTitle: x\n", "ASS: no [Events] section"},
    {"indented section name", " [Events]\nFormat: Start, End, Text\n", "ASS: no [Events] section"},
    {"Events is the last line", "[Script Info]\n[Events]", "ASS: missing Format line"},
    {"blank line in place of Format", "[Events]\n\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,x\n",
     "ASS: Format missing Start/End/Text"},
    {"Format without Text", "[Events]\nFormat: Layer, Start, End\n", "ASS: Format missing Start/End/Text"},
    {"Text ahead of Start", "[Events]\nFormat: Text, Start, End\nDialogue: x,0:00:01.00,0:00:02.00\n", "no ASS cues"},
    {"Text beyond column 63",
     [] {
       std::string format = "[Events]\nFormat: Start, End";
       std::string line = "Dialogue: 0:00:01.00,0:00:02.00";
       // Start and End are columns 0 and 1, and the loop fills 2 to 63, which puts Text at column
       // 64. The comma operator adds a name and a value in each pass, so both lines keep the same
       // number of columns.
       for (int i = 2; i < 64; i++) format += ", F", line += ",f";
       return format + ", Text\n" + line + ",x\n";
     }(),
     "no ASS cues"},
    {"empty text", kEvents + dialogue("0:00:01.00,0:00:02.00", ""), "no ASS cues"},
};

class AssFailures : public ::testing::TestWithParam<ass_failure> {};

TEST_P(AssFailures, FailsWithMessage) {
  const ass_failure &f = GetParam();
  // The return code is the same for each of these failures, so the message is what tells them
  // apart.
  EXPECT_EQ(parse(f.text, SUB_FORMAT_ASS), SUB_ERR_NO_CUES);
  EXPECT_STREQ(sub_last_error(), f.message);
  EXPECT_EQ(sub_cue_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ass, AssFailures, ::testing::ValuesIn(kFailures), subtest::case_name());

TEST(Ass, TextAtColumn63IsRead) {
  std::string format = "[Events]\nFormat: Start, End";
  std::string line = "Dialogue: 0:00:01.00,0:00:02.00";
  // One filler fewer than in the failing row: columns 2 to 62, so Text lands on 63, the last
  // position that is read. The comma in "x,y" must still stay in the text there.
  for (int i = 2; i < 63; i++) format += ", F", line += ",f";
  ASSERT_EQ(parse(format + ", Text\n" + line + ",x,y\n", SUB_FORMAT_ASS), SUB_OK) << sub_last_error();
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"x,y"}}}));
}

// The commas of a line are found 64 bytes at a time: a Style name of every
// length moves the later commas across that edge and past the line's end.
TEST(Ass, FieldsAcrossTheCommaBlockEdge) {
  // Counted from the start of the line, the comma after the name is at byte 34 + style and moves
  // from 63 to 64 as the name grows from 29 to 30 bytes. The last comma before Text, at 42 +
  // style, does so between 21 and 22.
  for (size_t style = 0; style < 90; style++) {
    std::string name(style, 's');
    std::string full = "Dialogue: 0,0:00:01.00,0:00:02.00," + name + ",,0,0,0,,a,b\n";
    // Stops after MarginV, without Effect and Text, so it must give no cue at any length.
    std::string short_of_text = "Dialogue: 0,0:00:03.00,0:00:04.00," + name + ",,0,0,0\n";
    // The short line stands both before a full event and at the very end. In the first place, a
    // search running past the line's end would find the commas of the next event and take them for
    // its own.
    ASSERT_EQ(parse(kEvents + short_of_text + full + short_of_text, SUB_FORMAT_ASS), SUB_OK) << style;
    // The short lines carry other times, 3000 to 4000, so one wrongly accepted would show up as an
    // extra cue.
    EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"a,b"}}})) << "style name of " << style << " bytes";
  }
}

}  // namespace
