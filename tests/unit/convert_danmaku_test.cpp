// Danmaku laid out in lanes for ASS: scrolling comments never catch up in a
// lane, still comments keep to their own, and what finds no lane is counted.
#include <gtest/gtest.h>

#include "convert_support.h"
#include "sub_convert/danmaku_layout.h"

namespace {

// Builds danmaku cues, lays them out or converts them to ASS, and checks lanes, drop counts and
// event text. A lane shows up as y, a multiple of the measured lane_height. Modes 1, 4 and 5
// become scrolling, bottom and top comments, while 6 and 7 are dropped. The three-second end given
// to each cue does not decide how long it is shown: the ASS events last eight seconds when
// scrolling and four when still.
test_cue comment(int start, int mode, const char *text, uint32_t color = 0xFFFFFF, float size = 25.0f) {
  return {start, start + 3000, {text}, {true, mode, color, size}};
}

// Measures with the same options it lays out with, so lane positions agree with what the tests
// measure themselves. A failed layout is recorded but does not stop the test, which is why callers
// assert the size before indexing.
std::vector<conv_danmaku_placed> layout(const std::vector<test_cue> &cues, conv_options o, int *dropped) {
  test_view view(SUB_FORMAT_BILIBILI, cues);
  conv_array<conv_danmaku_placed> placed;
  *dropped = 0;
  EXPECT_TRUE(conv_layout_danmaku(view, o, conv_danmaku_measure(o), placed, dropped));
  return std::vector<conv_danmaku_placed>(placed.begin(), placed.end());
}

TEST(ConvertDanmaku, CommentsShownTogetherTakeDifferentLanes) {
  int dropped;
  auto placed = layout({comment(0, 1, "one"), comment(0, 1, "two"), comment(0, 5, "top"), comment(0, 4, "bottom")},
                       conv_options_defaults(), &dropped);
  ASSERT_EQ(placed.size(), 4u);
  conv_danmaku_metrics m = conv_danmaku_measure(conv_options_defaults());
  EXPECT_EQ(placed[0].y, 0);
  EXPECT_EQ(placed[1].y, m.lane_height);
  EXPECT_EQ(placed[2].kind, conv_danmaku_kind::top);
  EXPECT_EQ(placed[2].y, 2 * m.lane_height);  // the scrolling ones hold lanes 0 and 1
  EXPECT_EQ(placed[3].kind, conv_danmaku_kind::bottom);
  // Bottom comments start from the last lane of the whole screen, counted from 0.
  EXPECT_EQ(placed[3].y, (m.lanes - 1) * m.lane_height);
  EXPECT_EQ(dropped, 0);
}

struct follow_case {
  const char *first;
  // Time between the two starts, not from the end of the first to the start of the second.
  int gap_ms;
  const char *second;
  bool same_lane;
};

// A lane is taken again once the comment before has cleared the border and
// cannot be caught: a long (fast) comment may not follow a short one soon.
const follow_case kFollow[] = {
    {"short", 100, "short", false},
    {"short", 2000, "short", true},
    {"short", 2000, "a much longer comment that moves a lot faster than the one before it", false},
    {"a much longer comment that moves a lot faster than the one before it", 6000, "short", true},
};

// A scrolling comment crosses 1920 plus its own width in eight seconds. After 100 ms it has moved
// little more than 24, not enough to clear the border, and after 2000 ms at least 480. A wider
// second comment covers more distance in the same time, so it needs a longer gap.
TEST(ConvertDanmaku, AScrollingCommentNeverCatchesUpWithTheOneBeforeItInItsLane) {
  for (const follow_case &c : kFollow) {
    int dropped;
    auto placed = layout({comment(0, 1, c.first), comment(c.gap_ms, 1, c.second)}, conv_options_defaults(), &dropped);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].y == placed[0].y, c.same_lane) << c.first << " then " << c.second << " after " << c.gap_ms;
  }
}

TEST(ConvertDanmaku, AStillCommentWaitsForTheScrollingOnesToPassItsBox) {
  int dropped;
  conv_options o = conv_options_defaults();
  o.lane_fill = 0.06f;  // room for one lane only
  // The first still comment would appear while the scrolling one is crossing, so it is dropped. By
  // 7000 ms the scrolling one has done 7/8 of its path and its end is about 240 from the left
  // border, clear of a box centred on 960.
  auto placed =
      layout({comment(0, 1, "scrolling"), comment(500, 5, "top"), comment(7000, 5, "later top")}, o, &dropped);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[1].kind, conv_danmaku_kind::top);
  EXPECT_EQ(placed[1].start_ms, 7000);
  EXPECT_EQ(dropped, 1);
}

TEST(ConvertDanmaku, CommentsBeyondTheLaneFillAndModesWithoutAFormAreDroppedAndCounted) {
  std::vector<test_cue> cues;
  for (int i = 0; i < 30; i++) cues.push_back(comment(0, 1, "crowd"));
  cues.push_back(comment(0, 6, "reverse"));
  cues.push_back(comment(0, 7, "[0,0,\"positioned\"]"));
  conv_options o = conv_options_defaults();
  o.lane_fill = 0.5f;
  int dropped;
  auto placed = layout(cues, o, &dropped);
  // The cap set by lane_fill, distinct from the count of lanes on the whole screen. If it were 10,
  // 10 comments would be placed and 20 + 2 dropped, the 2 being modes 6 and 7.
  int lanes = conv_danmaku_measure(o).allowed;
  EXPECT_EQ(static_cast<int>(placed.size()), lanes);
  EXPECT_EQ(dropped, 30 - lanes + 2);
  // Half of a 1080 high screen, matching the lane_fill of 0.5.
  for (const conv_danmaku_placed &p : placed) EXPECT_LT(p.y, 540);
}

TEST(ConvertDanmaku, AssEventsMoveAcrossWithTheirColourAndSize) {
  test_view view(SUB_FORMAT_BILIBILI, {comment(1000, 1, "red", 0xFF0000), comment(2000, 5, "big", 0xFFFFFF, 36.0f),
                                       comment(3000, 4, "black", 0x000000)});
  conv_options o = conv_options_defaults();
  o.opacity = 0.5f;
  o.font_name = "Noto Sans CJK SC";
  // Starts at -1 so that the 0 checked below must have been written by the conversion.
  int dropped = -1;
  std::string ass = convert_to(conv_target::ass, view, o, &dropped);
  EXPECT_EQ(dropped, 0);
  // ASS alpha counts transparency, so an opacity of 0.5 becomes 80 in hex. The style's 48 stands
  // for the usual comment size of 25.
  EXPECT_NE(ass.find("Style: Danmaku,Noto Sans CJK SC,48,&H80FFFFFF,"), std::string::npos) << ass;
  EXPECT_NE(ass.find("Dialogue: 0,0:00:01.00,0:00:09.00,Danmaku,,0,0,0,,{\\move(1920,0,-"), std::string::npos) << ass;
  // ASS colours are ordered blue, green, red, so 0xFF0000 is written 0000FF.
  EXPECT_NE(ass.find("\\c&H0000FF&}red\n"), std::string::npos) << ass;
  // Size 36 scales to 36 * 48 / 25 = 69.12. White is already the style's colour, so no colour tag
  // appears, and y is 60 because the red comment still holds the top lane.
  EXPECT_NE(ass.find("Dialogue: 0,0:00:02.00,0:00:06.00,Danmaku,,0,0,0,,{\\an8\\pos(960,60)\\fs69.12}big\n"),
            std::string::npos)
      << ass;
  // Black text also gets a white outline through \3c.
  EXPECT_NE(ass.find("\\c&H000000&\\3c&HFFFFFF&}black\n"), std::string::npos) << ass;
}

// A comment wider than the screen stays one line: wrapped, it would spread
// over the lanes below its own.
TEST(ConvertDanmaku, CommentsAreNeverWrappedAndSubtitlesAre) {
  test_view danmaku(SUB_FORMAT_BILIBILI, {comment(1000, 1, std::string(300, 'w').c_str())});
  test_view subtitles(SUB_FORMAT_SRT, {{1000, 2000, {std::string(300, 'w')}}});
  // Style 2 breaks lines only at explicit breaks, while 0 wraps text that is too wide.
  EXPECT_NE(convert_to(conv_target::ass, danmaku, conv_options_defaults()).find("\nWrapStyle: 2\n"), std::string::npos);
  EXPECT_NE(convert_to(conv_target::ass, subtitles, conv_options_defaults()).find("\nWrapStyle: 0\n"),
            std::string::npos);
}

TEST(ConvertDanmaku, WidthsAreEstimatedWideForCjkAndCapitals) {
  // Two characters of three UTF-8 bytes each: width goes by character, 10.5 apiece at size 10.
  EXPECT_FLOAT_EQ(conv_estimate_width("\xE5\xAD\x97\xE5\xB9\x95", 10), 21.0f);
  EXPECT_GT(conv_estimate_width("WWW", 10), conv_estimate_width("iii", 10));
  EXPECT_FLOAT_EQ(conv_estimate_width("", 10), 0);
}

}  // namespace
