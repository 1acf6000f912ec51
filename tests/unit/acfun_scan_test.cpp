// acfun_scan, the direct reading of the usual AcFun shape, against yyjson's
// document walked by acfun_walk: where the scan reads a text it must add the
// very cues the walk adds, and it must decline whatever it does not follow.
// The comma fields' one-pass reading against the general one.
#include <gtest/gtest.h>
#include <sub.h>
#include <yyjson.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "danmaku_field_cases.h"
#include "sub_parsers_rich/acfun.h"
#include "sub_parsers_rich/danmaku.h"
#include "sub_util/state.h"
#include "test_support.h"

namespace {

// Every cue the state holds, with its danmaku attributes (the font size as
// its bits).
std::vector<std::string> cue_dump() {
  std::vector<std::string> out;
  for (int i = 0; i < sub_cue_count(); i++) {
    float size = sub_cue_danmu_fontsize(i);
    unsigned bits;
    memcpy(&bits, &size, sizeof bits);
    std::string line =
        sub_cue_line_count(i) == 1 ? sub_cue_line(i, 0) : "(lines " + std::to_string(sub_cue_line_count(i)) + ")";
    out.push_back(std::to_string(sub_cue_start_ms(i)) + "-" + std::to_string(sub_cue_end_ms(i)) + " mode " +
                  std::to_string(sub_cue_danmu_mode(i)) + " colour " + std::to_string(sub_cue_danmu_color(i)) +
                  " size " + std::to_string(bits) + " [" + line + "]");
  }
  return out;
}

struct reading {
  int added;
  std::vector<std::string> cues;
};

// The scan of the text; added is -1 when it declined.
reading scanned(const std::string &text) {
  sub_state_reset();
  int added = acfun_scan(text.data(), text.size());
  reading r{added, cue_dump()};
  sub_state_reset();
  return r;
}

// The walk over yyjson's document; added is -1 when yyjson rejects the text.
reading walked(const std::string &text) {
  sub_state_reset();
  yyjson_doc *doc = yyjson_read(text.data(), text.size(), 0);
  reading r{doc ? acfun_walk(yyjson_doc_get_root(doc), 0) : -1, cue_dump()};
  yyjson_doc_free(doc);
  sub_state_reset();
  return r;
}

// Read by the scan, as the walk reads it, with at least one cue for the
// cases that say so.
void expect_scanned_as_walked(const std::string &text, bool has_cues) {
  reading scan = scanned(text), walk = walked(text);
  ASSERT_GE(scan.added, 0) << "declined: " << text;
  EXPECT_EQ(scan.added, walk.added) << text;
  EXPECT_EQ(scan.cues, walk.cues) << text;
  EXPECT_EQ(scan.added > 0, has_cues) << text;
}

std::string obj(const std::string &c, const std::string &m) { return R"({"c":")" + c + R"(","m":")" + m + R"("})"; }

struct shape_case {
  const char *name;
  std::string text;
  bool has_cues;
};

const shape_case kReadCases[] = {
    {"array of arrays", "[[" + obj("1,255,1,25", "a") + "," + obj("2.5,16777215,5,18", "b") + "],[]]", true},
    {"pretty printed", "\r\n[ \t[\n  " + obj("1", "a") + " ,\n  " + obj("2", "b") + "\n ] , [ ]\n]\n", true},
    {"blanks inside objects", R"([{ "c" : "1" , "m" : "a" }])", true},
    {"root object", obj("9", "root"), true},
    {"empty containers", "[[],{},[[]]]", false},
    {"every escape", "[" + obj(R"(1,\u0032)", R"(\"\\\/\b\f\n\r\t\u00e9\u4e2d\ud83d\ude00\u0041)") + "]", true},
    {"escaped NUL cuts the comment", "[" + obj("1", R"(ab\u0000cd)") + "]", true},
    {"escaped NUL in c", "[" + obj(R"(1,2\u0000,3)", "x") + "]", true},
    {"escaped keys", R"([{"\u0063":"3","\u006d":"x"}])", true},
    {"longer keys are not c or m", R"([{"cc":"3","m":"x"},{"c":"3","mm":"x"},{"":"3"}])", false},
    {"first c and m win", R"([{"c":"1","m":"first","c":"2","m":"second"}])", true},
    {"first c not a string", R"([{"c":5,"m":"a","c":"5"},{"m":null,"c":"5","m":"b"}])", false},
    {"other members of every kind",
     R"([{"a":0,"b":-0.5,"c":"1","d":true,"e":false,"f":null,"m":"x","g":123456789012345678,"h":"\u00e9"}])", true},
    {"scalars among the objects", R"([1,"s",true,false,null,-2.25,)" + obj("1", "x") + "]", true},
    {"no field in c", "[" + obj("", "x") + "," + obj(",,,", "y") + "]", false},
    {"non-ASCII in every width",
     "[" + obj("1", "\xc2\xa2\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf\x7f") + "]", true},
    {"depth 4 examined", "[[[[[" + obj("1", "d4") + "]]]]]", true},
    {"depth 5 not examined", "[[[[[[" + obj("1", "d5") + "]]]]]]", false},
    {"nested far deeper than examined",
     std::string(10000, '[') + obj("1", "too deep") + "]," + obj("2", "d9998") + std::string(9998, ']') + "," +
         obj("3", "d0") + "]",
     true},
    // Objects that begin {"c":"...","m":"..." are taken by those bytes first.
    {"c alone", R"([{"c":"1"}])", false},
    {"other members between c and m", R"([{"c":"1","x":1,"m":"a"},{"c":"2","m":"b","x":1}])", true},
    {"blanks around the usual members",
     R"([{"c":"1" ,"m":"a"},{"c":"2", "m":"b"},{ "c":"3","m":"c"},{"c":"4","m":"d" }])", true},
    {"m not a string after c", R"([{"c":"1","m":5,"m":"late"},{"c":"2","m":null}])", false},
    {"c not a string before m", R"([{"c":1,"m":"a"},{"c":true,"m":"b"}])", false},
    {"m before c", R"([{"m":"a","c":"1"}])", true},
    // The fields that begin c are read before the rest of it is scanned.
    {"c's fields, then escapes in c", "[" + obj(R"(12.5,255,1,25,us\u0065r\"x)", "a") + "]", true},
    {"c's fields, then the first multi-byte sequence",
     "[" + obj("12.5,255,1,25,\xc3\xa9", "a") + "," + obj("1,2,3,4,\xe4\xb8\xad", "b") + "]", true},
    {"c of its four fields and a comma", "[" + obj("1,255,1,25,", "a") + "," + obj("2,255,1,25,,", "b") + "]", true},
    {"c's fields in a member that is not examined", "[[[[[[" + obj("1,2,3,4,x", "d5") + "]]]]]]", false},
    {"long fraction", R"([{"n":0.0000000000000000000000000000000000000000000000000000000000000001})" + std::string("]"),
     false},
};

class AcfunScanReads : public ::testing::TestWithParam<shape_case> {};

TEST_P(AcfunScanReads, AsTheWalkReads) { expect_scanned_as_walked(GetParam().text, GetParam().has_cues); }

INSTANTIATE_TEST_SUITE_P(Acfun, AcfunScanReads, ::testing::ValuesIn(kReadCases), subtest::case_name());

struct declined_case {
  const char *name;
  std::string text;
};

const declined_case kDeclinedCases[] = {
    // Valid JSON outside the shape.
    {"object holding an array", R"({"list":[)" + obj("1", "a") + "]}"},
    {"object holding an object", R"([{"c":"1","m":"a","x":{}}])"},
    {"exponent", R"([{"c":"1","m":"a","n":1e5}])"},
    {"nineteen integer digits", R"([{"c":"1","m":"a","n":1234567890123456789}])"},
    {"long fraction beyond the bound", "[0." + std::string(65, '1') + "]"},
    {"root scalar", "42"},
    // Not JSON: yyjson decides (and rejects).
    {"trailing comma", "[" + obj("1", "a") + ",]"},
    {"trailing member comma", R"([{"c":"1","m":"a",}])"},
    {"missing colon", R"([{"c""1"}])"},
    {"unclosed", "[" + obj("1", "a")},
    {"unclosed string", R"([{"c":"1","m":"a)"},
    {"text ends after a key", R"({"c")"},
    {"text ends inside a key", R"({"c)"},
    {"text ends inside the usual members", R"([{"c":"1","m":")"},
    {"text ends after the usual c", R"([{"c":"1",)"},
    {"text ends in the usual c", R"([{"c":")"},
    {"text ends after c's fields", R"([{"c":"1,2,3,4,)"},
    {"control byte after c's fields", "[" + obj("1,2,3,4,\x01", "a") + "]"},
    {"ill-formed after c's fields", "[" + obj("1,2,3,4,\x80", "a") + "]"},
    {"garbage after", "[] x"},
    {"second root", "[][]"},
    {"leading zero", "[01]"},
    {"bare minus", "[-]"},
    {"point without digits", "[1.]"},
    {"bad literal", "[tru]"},
    {"NaN", "[NaN]"},
    {"byte order mark", "\xef\xbb\xbf[]"},
    {"control character", "[\"a\tb\"]"},
    {"bad escape", R"(["\x"])"},
    {"short unicode escape", R"(["\u12"])"},
    {"lone high surrogate", R"(["\ud800"])"},
    {"high surrogate then letter", R"(["\ud800a"])"},
    {"lone low surrogate", R"(["\udc00"])"},
    {"high then high", R"(["\ud800\ud800"])"},
    {"overlong", "[\"\xc0\x80\"]"},
    {"surrogate in UTF-8", "[\"\xed\xa0\x80\"]"},
    {"beyond U+10FFFF", "[\"\xf4\x90\x80\x80\"]"},
    {"F5 lead", "[\"\xf5\x80\x80\x80\"]"},
    {"stray continuation", "[\"\x80\"]"},
    {"sequence cut by the end", "[\"\xe4\xb8"},
    {"empty", ""},
    {"only blanks", " \n"},
    {"vertical tab is no blank", "[\v]"},
    // Ill-formed bytes after a first well-formed sequence, wherever they are.
    {"ill-formed in a later string", "[\"\xc3\xa9\",\"a\x80\"]"},
    {"ill-formed in a later key", "[{\"\xc3\xa9\":1,\"\xc3\":2}]"},
    {"ill-formed between tokens", "[\"\xc3\xa9\",\xc3\xa9]"},
    {"ill-formed after the root", "[\"\xe4\xb8\xad\"] \xff"},
    {"sequence cut by the end after the root", "[\"\xe4\xb8\xad\"]\xe4\xb8"},
};

class AcfunScanDeclines : public ::testing::TestWithParam<declined_case> {};

TEST_P(AcfunScanDeclines, LeavesItToYyjson) {
  sub_state_reset();
  EXPECT_EQ(acfun_scan(GetParam().text.data(), GetParam().text.size()), -1) << GetParam().text;
  EXPECT_FALSE(g_sub.out_of_memory);
  sub_state_reset();
}

INSTANTIATE_TEST_SUITE_P(Acfun, AcfunScanDeclines, ::testing::ValuesIn(kDeclinedCases), subtest::case_name());

// Strings of every length up to a few 16-byte blocks, with the byte that
// stops the block scan (quote, backslash, non-ASCII lead, control byte) at
// every position, ending where the text ends or before more of it.
TEST(AcfunScan, StringsAcrossBlockEdges) {
  const std::string stops[] = {"\\\"", "\\\\", "\xe4\xb8\xad", "\xc3\xa9", "\\u00e9", "\x7f"};
  for (size_t len = 0; len <= 40; len++) {
    for (size_t at = 0; at <= len; at++) {
      for (const std::string &stop : stops) {
        std::string m = std::string(at, 'a') + stop + std::string(len - at, 'b');
        SCOPED_TRACE("length " + std::to_string(len) + ", stop at " + std::to_string(at));
        expect_scanned_as_walked(obj("1", m), true);
        std::string pair = "[";
        pair.append(obj("1", m)).append(",").append(obj("2", m)).append("]");
        expect_scanned_as_walked(pair, true);
        std::string unclosed = R"({"c":"1","m":")";
        unclosed += m;
        EXPECT_EQ(scanned(unclosed).added, -1);
        std::string controlled = std::string(at, 'a') + '\x1f' + std::string(len - at, 'b');
        EXPECT_EQ(scanned(obj("1", controlled)).added, -1);
      }
    }
  }
}

// Once a string holds a multi-byte sequence, the rest of the text is known
// to be strict UTF-8 and later strings are scanned for quotes, backslashes
// and control bytes only: the same strings of every length, with each stop
// at every position, after such a string; ill-formed sequences there are
// declined, as yyjson rejects them.
TEST(AcfunScan, StringsAfterTheFirstSequence) {
  const std::string stops[] = {"\\\"",         "\\\\",    "\xe4\xb8\xad", "\xc3\xa9", "\xf0\x9f\x98\x80",
                               "\xef\xbf\xbf", "\\u00e9", "\x7f"};
  const std::string ill_formed[] = {"\x80", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe4\xb8", "\xff", "\x1f"};
  const std::string first = "[" + obj("1", "\xc3\xa9") + ",";
  for (size_t len = 0; len <= 40; len++) {
    for (size_t at = 0; at <= len; at++) {
      SCOPED_TRACE("length " + std::to_string(len) + ", stop at " + std::to_string(at));
      for (const std::string &stop : stops) {
        std::string m = std::string(at, 'a') + stop + std::string(len - at, 'b');
        expect_scanned_as_walked(first + obj("2", m) + "]", true);
        EXPECT_EQ(scanned(first + R"({"c":"2","m":")" + m).added, -1);
      }
      for (const std::string &bad : ill_formed) {
        std::string text = first + obj("2", std::string(at, 'a') + bad + std::string(len - at, 'b')) + "]";
        EXPECT_EQ(scanned(text).added, -1);
        EXPECT_EQ(walked(text).added, -1);
      }
    }
  }
}

// Every lead byte followed by every second byte and a few third and fourth
// bytes: the scan takes exactly the sequences yyjson takes.
TEST(AcfunScan, SameUtf8AsYyjson) {
  const unsigned char tails[] = {0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0};
  for (int lead = 0x80; lead <= 0xff; lead++) {
    for (int second = 0; second <= 0xff; second++) {
      for (unsigned char tail : tails) {
        std::string seq = {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(tail),
                           static_cast<char>(tail)};
        std::string text = "[\"" + seq + "\"]";
        yyjson_doc *doc = yyjson_read(text.data(), text.size(), 0);
        bool yyjson_takes = doc != nullptr;
        yyjson_doc_free(doc);
        ASSERT_EQ(scanned(text).added >= 0, yyjson_takes) << lead << " " << second << " " << int{tail};
      }
    }
  }
}

// Random documents of the usual shape with random fields, some broken by one
// byte: read as the walk reads them, or declined where yyjson rejects them.
TEST(AcfunScan, RandomDocumentsAsWalked) {
  std::mt19937 rng(16);
  const char *pieces[] = {"1",
                          "12.5",
                          "-3",
                          "0",
                          "255",
                          "16777215",
                          ",",
                          "",
                          "e5",
                          ".",
                          "\\n",
                          "\\\"",
                          "\xe5\xad\x97",
                          " ",
                          "abc",
                          "\\u0000",
                          "99999999999999999999",
                          "1.5",
                          "+2",
                          "\\/"};
  int read = 0, declined = 0;
  for (int doc = 0; doc < 3000; doc++) {
    std::string text = "[[";
    int objects = static_cast<int>(rng() % 6);
    for (int i = 0; i < objects; i++) {
      std::string c, m;
      for (int k = static_cast<int>(rng() % 8); k > 0; k--) c += pieces[rng() % std::size(pieces)];
      for (int k = static_cast<int>(rng() % 4); k > 0; k--) m += pieces[rng() % std::size(pieces)];
      if (i) text += ',';
      text += obj(c, m);
    }
    text += "]]";
    if (rng() % 4 == 0) text[rng() % text.size()] = "\"{}[],:\\x\x01"[rng() % 10];
    reading scan = scanned(text), walk = walked(text);
    if (scan.added < 0) {
      declined++;
      bool shape_left = text.find('e') != std::string::npos || text.find("99999999999999999999") != std::string::npos;
      if (!shape_left) {
        EXPECT_EQ(walk.added, -1) << "declined a text yyjson reads: " << text;
      }
      continue;
    }
    read++;
    EXPECT_EQ(scan.added, walk.added) << text;
    EXPECT_EQ(scan.cues, walk.cues) << text;
  }
  // Both ways are taken often.
  EXPECT_GT(read, 1000);
  EXPECT_GT(declined, 300);
}

// The attributes read in one pass where they are plain numbers, and by the
// general reading otherwise: the same values, the font size to the bit.
TEST(AcfunFields, OnePassAsTheGeneralReading) {
  for (const char *c : kDanmakuFieldCases) {
    sub_danmaku fast{}, general{};
    bool read_fast = acfun_read_fields(c, &fast);
    bool read_general = acfun_read_fields_general(c, &general);
    ASSERT_EQ(read_fast, read_general) << c;
    if (!read_fast) continue;
    EXPECT_EQ(fast.start_ms, general.start_ms) << c;
    EXPECT_EQ(fast.color, general.color) << c;
    EXPECT_EQ(fast.mode, general.mode) << c;
    EXPECT_EQ(memcmp(&fast.fontsize, &general.fontsize, sizeof(float)), 0) << c;
  }
  // Cut at 511 bytes: a number the cut ends reads as far as the cut.
  std::string cut = "1,255,1," + std::string(502, '0') + "123";
  sub_danmaku fast{}, general{};
  ASSERT_TRUE(acfun_read_fields(cut, &fast));
  ASSERT_TRUE(acfun_read_fields_general(cut, &general));
  EXPECT_EQ(fast.fontsize, general.fontsize);
  EXPECT_EQ(fast.fontsize, 1.0f);
}

// The fields read ahead of a "c" string's scan, from text that runs on past
// the string: where they are taken, they are plain bytes that end with a
// comma, and every string that begins with them reads as they were read.
TEST(AcfunFields, LeadingFieldsAsTheWholeString) {
  const std::string after_quote[] = {"", R"(","m":"x"}])", R"(\"","m":"x"})"};
  const std::string more_of_c[] = {"", "user,1", "\xc3\xa9", "9"};
  int taken = 0;
  for (const char *fields : kDanmakuFieldCases) {
    for (const std::string &more : more_of_c) {
      for (const std::string &after : after_quote) {
        std::string c = fields + more;
        std::string text = c + '"' + after;
        SCOPED_TRACE(text);
        sub_danmaku ahead{}, whole{};
        size_t used = acfun_read_leading_fields(text, &ahead);
        if (used == 0) continue;
        taken++;
        ASSERT_LE(used, c.size());
        EXPECT_EQ(text[used - 1], ',');
        EXPECT_EQ(c.find_first_not_of("0123456789+-.,"), c.find_first_not_of("0123456789+-.,", used));
        ASSERT_TRUE(acfun_read_fields(c, &whole));
        EXPECT_EQ(ahead.start_ms, whole.start_ms);
        EXPECT_EQ(ahead.color, whole.color);
        EXPECT_EQ(ahead.mode, whole.mode);
        EXPECT_EQ(memcmp(&ahead.fontsize, &whole.fontsize, sizeof(float)), 0);
      }
    }
  }
  EXPECT_GT(taken, 20);
  // Taken only when every field ends with a comma: not at the closing quote,
  // an empty field or the end of the text.
  sub_danmaku d{};
  EXPECT_EQ(acfun_read_leading_fields(R"(12.5,16777215,1,25,guest")", &d), 19u);
  EXPECT_EQ(d.start_ms, 12500);
  EXPECT_EQ(acfun_read_leading_fields(R"(3,255,5,18")", &d), 0u);
  EXPECT_EQ(acfun_read_leading_fields("3,255,5,18", &d), 0u);
  EXPECT_EQ(acfun_read_leading_fields(R"(3,255,,5,18,")", &d), 0u);
  EXPECT_EQ(acfun_read_leading_fields(R"(-2,255,1,25,")", &d), 12u);
  EXPECT_EQ(d.start_ms, 0);
}

}  // namespace
