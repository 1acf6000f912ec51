// Character references, tag removal and attribute lookup.
#include "sub_util/markup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sub_parsers_rich/xml_attr.h"
#include "test_support.h"

namespace {

std::string decode(std::string s) {
  sub_html_decode_inplace(s.data());
  return std::string(s.c_str());
}

struct decode_case {
  const char *name;
  std::string input;
  std::string output;
};

const decode_case kDecodeCases[] = {
    {"amp", "a&amp;b", "a&b"},
    {"lt_gt", "&lt;i&gt;", "<i>"},
    {"quot_apos", "&quot;&apos;", "\"'"},
    {"nbsp_is_space", "a&nbsp;b&NBSP;c", "a b c"},
    {"other_case_stays", "&Nbsp;&AMP;", "&Nbsp;&AMP;"},
    {"decimal", "&#65;", "A"},
    {"hex_lower_x", "&#x42;&#X43;&#x4a;", "BCJ"},
    {"two_byte", "&#233;", "\xC3\xA9"},
    {"three_byte", "&#x20AC;", "\xE2\x82\xAC"},
    {"leading_zeros", "&#x00e9;", "\xC3\xA9"},
    {"above_ffff_dropped", "a&#128512;b", "ab"},
    {"huge_value_dropped", "a&#99999999999999999999999999999999999999;b", "ab"},
    {"huge_hex_dropped", "a&#xFFFFFFFFFFFFFFFFFFFFFFFF1;b", "ab"},
    {"ffff_kept", "&#xFFFF;", "\xEF\xBF\xBF"},
    {"surrogate_encoded", "&#xD800;", "\xED\xA0\x80"},
    {"no_semicolon", "&#65", "&#65"},
    {"non_digit", "&#x41z;", "&#x41z;"},
    {"unknown_name", "&copy;", "&copy;"},
    {"double_amp", "&&amp;", "&&"},
    {"output_not_reread", "&amp;lt;", "&lt;"},
    {"lone_amp_at_end", "a&", "a&"},
    // A value of 0 would cut the text at that point; it stays as written.
    {"zero_decimal_stays", "a&#0;b", "a&#0;b"},
    {"empty_decimal_stays", "a&#;b", "a&#;b"},
    {"empty_hex_stays", "a&#x;b", "a&#x;b"},
    {"many_zero_digits_stay", "a&#x0000;b", "a&#x0000;b"},
    {"mixed", "x &lt;b&gt; &#74;&#x2603; &amp;&", "x <b> J\xE2\x98\x83 &&"},
};

class DecodeTest : public ::testing::TestWithParam<decode_case> {};

TEST_P(DecodeTest, Decodes) { EXPECT_EQ(decode(GetParam().input), GetParam().output); }

INSTANTIATE_TEST_SUITE_P(Markup, DecodeTest, ::testing::ValuesIn(kDecodeCases), subtest::case_name());

TEST(Markup, DecodeIgnoresNull) { sub_html_decode_inplace(nullptr); }

TEST(Markup, DecodeLongTextOfReferencesIsExact) {
  std::string in, out;
  for (int i = 0; i < 20000; i++) {
    in += "&amp;x&#;&#65;";
    out += "&x&#;A";
  }
  EXPECT_EQ(decode(in), out);
}

std::string copy_outside(const std::string &s, size_t max, sub_br br) {
  std::string out(max + 1, '#');
  size_t n = sub_copy_text_outside_tags(s.data(), s.data() + s.size(), out.data(), max, br);
  EXPECT_EQ(out[n], '\0');
  return out.substr(0, n);
}

struct outside_case {
  const char *name;
  std::string input;
  size_t max;
  std::string output;
  sub_br br = sub_br::dropped;
};

const outside_case kOutsideCases[] = {
    {"plain", "hello", 100, "hello"},
    {"tags_dropped", "a<b>c</b>d", 100, "acd"},
    {"stray_close_dropped", "a>b", 100, "ab"},
    {"unclosed_tag_drops_rest", "a<b c", 100, "a"},
    {"lt_inside_tag", "a<<b>c", 100, "ac"},
    {"limit", "abcdef", 3, "abc"},
    {"limit_counts_kept_bytes", "<i>ab</i>cdef", 4, "abcd"},
    {"zero_limit", "abc", 0, ""},
    {"nul_byte_copied", std::string("a\0b", 3), 100, std::string("a\0b", 3)},
    {"br_dropped_by_default", "one<br/>topic", 100, "onetopic"},
    {"br_spellings_become_line_feeds", "a<br>b<br/>c<br />d<BR\t/>e<tt:br/>f<tt:br></tt:br>g<Br\nclass='x'>h", 100,
     "a\nb\nc\nd\ne\nf\ng\nh", sub_br::line_feed},
    {"br_between_spans", "<span>poux</span><br/><span>chez</span>", 100, "poux\nchez", sub_br::line_feed},
    {"not_br", "a<bra>b<b>c</br>d<xbr/>e<br:x/>f< br>g", 100, "abcdefg", sub_br::line_feed},
    {"br_after_any_prefix", "a<:br>b<a:b:br/>c<x:abr/>d<b:r>e<ab:BR >f<br:>g", 100, "a\nb\ncde\nfg", sub_br::line_feed},
    {"br_counts_toward_limit", "ab<br/>cd", 3, "ab\n", sub_br::line_feed},
    {"br_at_full_limit_dropped", "abc<br/>d", 3, "abc", sub_br::line_feed},
    {"stray_gt_at_last_byte", "abc>", 100, "abc"},
    {"lt_at_last_byte", "abc<", 100, "abc"},
    {"stray_gts_in_a_row", ">>a>>b>", 100, "ab"},
    {"references_copied_as_text", "a&b<i>&c</i>&", 100, "a&b&c&"},
    {"tag_at_block_edge", std::string(15, 'a') + "<i>b" + std::string(15, 'c') + "</i>", 100,
     std::string(15, 'a') + "b" + std::string(15, 'c')},
    {"limit_at_stray_gt", "ab>cd", 2, "ab"},
    {"limit_after_stray_gt", "ab>cd", 3, "abc"},
};

class OutsideTagsTest : public ::testing::TestWithParam<outside_case> {};

TEST_P(OutsideTagsTest, Copies) {
  const outside_case &c = GetParam();
  EXPECT_EQ(copy_outside(c.input, c.max, c.br), c.output);
}

INSTANTIATE_TEST_SUITE_P(Markup, OutsideTagsTest, ::testing::ValuesIn(kOutsideCases), subtest::case_name());

// Every position of each byte of interest, in texts of one to three 16-byte
// blocks and the bytes past them, the last byte included; '&' is passed over
// by the search for '<' and '>'.
TEST(Markup, FindMarkupByteAtEveryPosition) {
  for (size_t len : {1u, 15u, 16u, 17u, 24u, 31u, 32u, 33u, 47u, 48u}) {
    const std::string plain(len, 'x');
    EXPECT_EQ(sub_find_markup_byte(plain.data(), plain.data() + len), plain.data() + len) << len;
    EXPECT_EQ(sub_find_angle(plain.data(), plain.data() + len), plain.data() + len) << len;
    for (char byte : {'<', '>', '&'}) {
      for (size_t at = 0; at < len; at++) {
        std::string s = plain;
        s[at] = byte;
        if (at + 1 < len) s[len - 1] = '>';  // a later hit does not matter
        const ptrdiff_t angle = byte != '&' ? static_cast<ptrdiff_t>(at) : static_cast<ptrdiff_t>(len - (at + 1 < len));
        EXPECT_EQ(sub_find_markup_byte(s.data(), s.data() + len) - s.data(), static_cast<ptrdiff_t>(at))
            << byte << " at " << at << " of " << len;
        EXPECT_EQ(sub_find_angle(s.data(), s.data() + len) - s.data(), angle) << byte << " at " << at << " of " << len;
      }
    }
  }
}

TEST(Markup, FindMarkupByteStaysInsideRange) {
  const std::string s = std::string(20, 'a') + "<" + std::string(20, 'b') + "&";
  EXPECT_EQ(sub_find_markup_byte(s.data(), s.data() + 20), s.data() + 20);
  EXPECT_EQ(sub_find_markup_byte(s.data() + 21, s.data() + 41), s.data() + 41);
  EXPECT_EQ(sub_find_markup_byte(s.data(), s.data()), s.data());
}

struct plain_end_case {
  const char *name;
  std::string content;
  ptrdiff_t close;  // -1: null
};

const plain_end_case kPlainEndCases[] = {
    {"plain", "abc</p>x", 3},
    {"other_case", "abc</P>", 3},
    {"empty", "</p>", 0},
    {"after_a_block", std::string(16, 'a') + "</p>", 16},
    {"before_a_block_end", std::string(15, 'a') + "</p>", 15},
    {"tag_first", "a<br/>b</p>", -1},
    {"reference_first", "a&amp;</p>", -1},
    {"stray_gt_first", "a>b</p>", -1},
    {"longer_name", "a</pre></p>", -1},
    {"cut_at_the_end", "abc</p", -1},
    {"no_tag", "abc", -1},
};

class PlainEndTest : public ::testing::TestWithParam<plain_end_case> {};

TEST_P(PlainEndTest, FindsTheClosingTag) {
  const plain_end_case &c = GetParam();
  const char *b = c.content.data();
  const char *close = sub_plain_content_end(b, b + c.content.size(), "</p>", 4);
  EXPECT_EQ(close ? close - b : -1, c.close);
}

INSTANTIATE_TEST_SUITE_P(Markup, PlainEndTest, ::testing::ValuesIn(kPlainEndCases), subtest::case_name());

struct markup_text_case {
  const char *name;
  std::string input;
  size_t max;
  std::string line;
  bool in_place;  // the line lies in the input, not copied
  sub_br br = sub_br::line_feed;
};

const std::string kBlock(16, 'a');

const markup_text_case kMarkupTextCases[] = {
    {"plain", "hello", 100, "hello", true},
    {"plain_trimmed", " \t\r\nhello world\n ", 100, "hello world", true},
    {"only_blanks", " \n\t", 100, "", true},
    {"empty", "", 100, "", true},
    {"plain_cut_at_limit", "abcdef", 4, "abcd", true},
    {"cut_then_trimmed", "abc def", 4, "abc", true},
    {"markup_past_limit_ignored", "abcd<i>e&amp;", 4, "abcd", true},
    {"amp_at_last_byte", kBlock + "&", 100, kBlock + "&", false},
    {"amp_at_limit", kBlock + "&amp;", 17, kBlock + "&", false},
    {"reference_at_block_end", std::string(11, 'a') + "&amp;", 100, std::string(11, 'a') + "&", false},
    {"gt_at_last_byte", kBlock + kBlock + ">", 100, kBlock + kBlock, false},
    {"lt_first", "<i>a</i>", 100, "a", false},
    {"unterminated_tag_at_end", "ab <i", 100, "ab", false},
    {"br_line_feed", "a<br/>b", 100, "a\nb", false},
    {"br_dropped", "a<br/>b", 100, "ab", false, sub_br::dropped},
    {"nul_kept_without_reference", std::string("a\0b", 3), 100, std::string("a\0b", 3), true},
    {"nul_ends_decoded_text", std::string("a\0b&amp;", 8), 100, "a", false},
};

class MarkupTextTest : public ::testing::TestWithParam<markup_text_case> {};

TEST_P(MarkupTextTest, MakesTheLine) {
  const markup_text_case &c = GetParam();
  std::string out(c.max + 1, '#');
  const char *b = c.input.data(), *e = b + c.input.size();
  std::string_view line = sub_markup_text(b, e, out.data(), c.max, c.br);
  EXPECT_EQ(std::string(line), c.line);
  if (c.in_place) {
    EXPECT_TRUE(line.data() >= b && line.data() + line.size() <= e);
  } else {
    EXPECT_TRUE(line.data() >= out.data() && line.data() + line.size() < out.data() + out.size());
    EXPECT_EQ(line.data()[line.size()], '\0');
  }
}

// Content without markup in its first max bytes gives the same line in the
// same place, also when markup follows past the limit.
TEST_P(MarkupTextTest, PlainTextIsTheSameLine) {
  const markup_text_case &c = GetParam();
  if (!c.in_place) return;
  std::string out(c.max + 1, '#');
  const char *b = c.input.data(), *e = b + c.input.size();
  std::string_view plain = sub_plain_text(b, e, c.max);
  std::string_view line = sub_markup_text(b, e, out.data(), c.max, c.br);
  EXPECT_EQ(plain.data(), line.data());
  EXPECT_EQ(plain.size(), line.size());
}

INSTANTIATE_TEST_SUITE_P(Markup, MarkupTextTest, ::testing::ValuesIn(kMarkupTextCases), subtest::case_name());

// Contents whose markup bytes, references, tags left open and closing tags
// meet the 16-byte blocks of the scan and the copy's limit in every way.
const std::string kElementContents[] = {
    "hello</p>",
    "  plain, trimmed \n</P>after",
    "</p>",
    "a<br/>b</p>",
    "me here<br/>come<span tts:fontStyle=\"italic\">stop</span> and listen</p>",
    "x&amp;y &lt;i&gt; &#65;&#x42; &copy;</p>",
    "<i a='&amp;'>tag &amp; text</i>&</p>",
    "a>b>>c</p>",
    "a<<b>c</p>",
    "an open tag <i</p>",
    "a <b c='</p>'>d</p>",
    "a</pre>b</p>",
    "a</p",
    "no closing tag at all <b>x</b>",
    "one<BR>two<tt:br/>three<br />four<xbr/>five</p>",
    "0123456789abcdef<br/>0123456789abcdef&amp;0123456789abcdef</p>",
    "0123456789abcdef0123456789abcdef</p>",
    "<span>poux</span><br/><span>chez</span></p>",
    "</p></p>",
    std::string("<i>a\0&amp;</i>b\0&amp;</p>", 25),  // a NUL ends the decoded text, if an '&' is copied
};

// Where an element begins in its document: across the first 16 bytes, and
// its bytes across the end of the first 64.
const size_t kElementOffsets[] = {0,  1,  2,  3,  5,  8,  13, 15, 16, 17, 20, 31,
                                  32, 33, 40, 47, 48, 50, 55, 60, 62, 63, 64, 65};

// The one scan gives what a search for the closing tag and sub_markup_text
// give: the same closing tag, the same line in the same place, for the
// element at every offset of a block, the document cut at every length and
// limits cutting the copy anywhere, with both treatments of br.
TEST(Markup, ElementTextMatchesSearchAndMarkupText) {
  for (const std::string &content : kElementContents) {
    for (size_t before : kElementOffsets) {
      const std::string doc = std::string(before, '.') + content + "<p>tail</p>";
      const char *begin = doc.data() + before;
      for (size_t len = before; len <= doc.size(); len++) {
        const char *end = doc.data() + len;
        const char *want = sub_find_ci(begin, end, "</p>", 4);
        for (size_t max : {0u, 1u, 2u, 3u, 5u, 8u, 16u, 17u, 33u, 100u}) {
          for (sub_br br : {sub_br::line_feed, sub_br::dropped}) {
            std::string out(max + 1, '#'), want_out(max + 1, '#');
            std::string_view line = "untouched";
            sub_forward_finder finder("</p>", 4, end);
            const char *close = sub_element_text(begin, finder, out.data(), max, &line, br);
            const std::string where =
                content + " " + std::to_string(before) + " " + std::to_string(len) + " " + std::to_string(max);
            ASSERT_EQ(close, want) << where;
            if (!want) {
              EXPECT_EQ(line, "untouched") << where;
              continue;
            }
            std::string_view want_line = sub_markup_text(begin, want, want_out.data(), max, br);
            EXPECT_EQ(line, want_line) << where;
            const bool in_place = want_line.data() >= begin && want_line.data() <= want;
            if (in_place) {
              EXPECT_EQ(line.data(), want_line.data()) << where;
            } else {
              EXPECT_EQ(line.data() - out.data(), want_line.data() - want_out.data()) << where;
              EXPECT_EQ(line.data()[line.size()], '\0') << where;
            }
          }
        }
      }
    }
  }
}

// The finder's knowledge is used and kept: a scan that finds no closing tag
// leaves it knowing there is none from there on, and an answer it knows
// already is the one given.
TEST(Markup, ElementTextSharesTheFinder) {
  const std::string doc = "<p>a<br/>b</p><p>c<i>d</i><p>never closed <b>e</b>";
  const char *b = doc.data(), *e = b + doc.size();
  char out[64];
  std::string_view line;
  sub_forward_finder finder("</p>", 4, e);
  ASSERT_EQ(finder.find(b), b + 10);  // known before the first element is read
  EXPECT_EQ(sub_element_text(b + 3, finder, out, 63, &line), b + 10);
  EXPECT_EQ(line, "a\nb");
  EXPECT_EQ(sub_element_text(b + 17, finder, out, 63, &line), nullptr);
  const char *found = b;
  EXPECT_TRUE(finder.known(b + 17, &found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(finder.known(b + 29, &found));
  EXPECT_EQ(sub_element_text(b + 29, finder, out, 63, &line), nullptr);
  EXPECT_EQ(finder.find(b + 17), nullptr);
}

// A needle is found where sub_mem_ieq finds it, and only where it fits
// before the end: needles of up to 8 bytes are compared as words, longer
// ones byte by byte; '@', '[', '`' and '{' lie beside the letters' cases.
TEST(Markup, ForwardFinderAtComparesAsMemIeq) {
  const std::string text = "</P></p><@[`{>`{</pRE><!--a-->xY</SPAN1>abcdefgh</p";
  for (const char *needle : {"</p>", "<", "</span1>", "</SPAN1>>", "<!--a-->", "`{", "@[", "[`{<", "xy"}) {
    const size_t n = strlen(needle);
    for (size_t len = 0; len <= text.size(); len++) {
      const char *b = text.data(), *e = b + len;
      sub_forward_finder finder(needle, n, e);
      for (const char *p = b; p < e; p++)
        EXPECT_EQ(finder.at(p), static_cast<size_t>(e - p) >= n && sub_mem_ieq(p, needle, n))
            << needle << " at " << (p - b) << " of " << len;
    }
  }
}

struct attr_case {
  const char *name;
  const char *tag;
  const char *attr;
  size_t cap;
  int found;
  std::string value;
};

const char kParagraph[] = "<p begin=\"00:00:01.000\" end='2s'>";

const attr_case kAttrCases[] = {
    {"double_quoted", kParagraph, "begin", 64, 1, "00:00:01.000"},
    {"single_quoted", kParagraph, "end", 64, 1, "2s"},
    {"cut_at_capacity", kParagraph, "begin", 5, 1, "00:0"},
    {"capacity_one", kParagraph, "begin", 1, 1, ""},
    {"missing", kParagraph, "dur", 64, 0, "untouched"},
    {"empty_value", "<p begin=\"\">", "begin", 64, 1, ""},
    {"case_insensitive", "<p BEGIN=\"1s\">", "begin", 64, 1, "1s"},
    {"inside_longer_name", "<p xbegin=\"5s\" begin=\"1s\">", "begin", 64, 1, "5s"},
    {"inside_other_value", "<p title='begin=\"9s\"' begin=\"1s\">", "begin", 64, 1, "9s"},
    {"double_wins_over_earlier_single", "<p begin='1s' x begin=\"2s\">", "begin", 64, 1, "2s"},
    {"unclosed_runs_to_end", "<p begin=\"1s", "begin", 64, 1, "1s"},
    {"unclosed_cut_at_capacity", "<p begin=\"123456", "begin", 4, 1, "123"},
    {"quote_just_past_capacity", "<p begin=\"123\">", "begin", 4, 1, "123"},
    {"quote_at_capacity", "<p begin=\"12\">", "begin", 4, 1, "12"},
    {"space_around_equals_not_found", "<p begin = \"1s\">", "begin", 64, 0, "untouched"},
    {"value_not_decoded", "<p begin=\"&amp;\">", "begin", 64, 1, "&amp;"},
    {"other_quote_inside", "<p t=\"it's\">", "t", 64, 1, "it's"},
    {"name_at_tag_start", "begin=\"1s\"", "begin", 64, 1, "1s"},
    {"name_longer_than_text_before", "n=\"1s\"", "begin", 64, 0, "untouched"},
    {"name_with_equals", "<p a=b=\"1s\">", "a=b", 64, 1, "1s"},
    {"overlong_name_cut_in_pattern",
     "<p aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa=\"1\">",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 64, 1, "aaaaaaaaa="},
};

class AttrTest : public ::testing::TestWithParam<attr_case> {};

TEST_P(AttrTest, Reads) {
  const attr_case &c = GetParam();
  char out[600] = "untouched";
  EXPECT_EQ(xml_get_attr(c.tag, c.attr, out, c.cap), c.found);
  EXPECT_EQ(std::string(out), c.value);
}

INSTANTIATE_TEST_SUITE_P(Markup, AttrTest, ::testing::ValuesIn(kAttrCases), subtest::case_name());

// The one-pass lookup of several names gives what each lookup alone gives.
// It takes names without '=' of at most 61 bytes, so the case's own name joins
// the batch only when it is one.
TEST_P(AttrTest, BatchMatchesSingleLookups) {
  const attr_case &c = GetParam();
  const std::string name = c.attr;
  std::vector<const char *> names = {"end", "xbegin", "t"};
  if (name.find('=') == std::string::npos && name.size() <= 61) names.insert(names.begin(), c.attr);
  const int n = static_cast<int>(names.size());
  char single[4][64], batch[4][64];
  char *values[4];
  int found = 0;
  for (int i = 0; i < n; i++) {
    strcpy(single[i], "untouched");
    strcpy(batch[i], "untouched");
    values[i] = batch[i];
    found += xml_get_attr(c.tag, names[i], single[i], c.cap);
  }
  EXPECT_EQ(xml_get_attrs(c.tag, names.data(), values, n, c.cap), found);
  for (int i = 0; i < n; i++) EXPECT_STREQ(batch[i], single[i]) << names[i];
}

// A tag read in place, cut at every length, gives what a NUL-terminated copy
// of those bytes gives: a value ends at the end of the view.
TEST_P(AttrTest, ViewMatchesCopy) {
  const attr_case &c = GetParam();
  const std::string name = c.attr;
  if (name.find('=') != std::string::npos || name.size() > 61) return;
  const std::string tag = c.tag;
  for (size_t len = 0; len <= tag.size(); len++) {
    const std::string copy = tag.substr(0, len);
    char from_copy[600] = "untouched", in_place[600] = "untouched";
    char *const values[] = {in_place};
    const int found = xml_get_attr(copy.c_str(), c.attr, from_copy, c.cap);
    const std::string_view names[] = {c.attr};
    EXPECT_EQ(xml_get_attrs(std::string_view(tag.data(), len), names, values, 1, c.cap), found) << len;
    EXPECT_STREQ(in_place, from_copy) << len;
  }
}

// Values found in place are the bytes the copying lookup gives, for the tag
// cut at every length; a name not found leaves its view untouched.
TEST_P(AttrTest, FoundInPlaceMatchesCopy) {
  const attr_case &c = GetParam();
  const std::string name = c.attr;
  if (name.find('=') != std::string::npos || name.size() > 61) return;
  const std::string tag = c.tag;
  const std::string_view untouched = "untouched";
  for (size_t len = 0; len <= tag.size(); len++) {
    const std::string_view cut(tag.data(), len);
    char copied[600] = "untouched";
    char *const copies[] = {copied};
    std::string_view found[] = {untouched};
    const std::string_view names[] = {c.attr};
    EXPECT_EQ(xml_find_attrs(cut, names, found, 1, c.cap), xml_get_attrs(cut, names, copies, 1, c.cap)) << len;
    EXPECT_EQ(found[0], std::string_view(copied)) << len;
    if (found[0] != untouched) {
      EXPECT_GE(found[0].data(), cut.data()) << len;
      EXPECT_LE(found[0].data() + found[0].size(), cut.data() + cut.size()) << len;
    }
  }
}

// A start tag read where it stands in a document gives the '>' memchr finds
// and, for its first max bytes, what the lookup of those bytes gives: the
// tag moved across the 16-byte blocks of its scan (text before it), the
// document ending at every byte after it, max cutting it anywhere.
TEST_P(AttrTest, TagInDocumentMatchesLookupOfTheCutTag) {
  const attr_case &c = GetParam();
  const std::string name = c.attr;
  if (name.find('=') != std::string::npos || name.size() > 61) return;
  const std::string_view names[] = {c.attr, "end", "t", "xbegin"};
  for (size_t before = 0; before <= 17; before++) {
    const std::string doc = std::string(before, 'x') + c.tag + " > y=\"1\" more text after the tag>";
    const char *at = doc.data() + before;
    for (size_t len = before; len <= doc.size(); len++) {
      const char *end = doc.data() + len;
      const char *gt = static_cast<const char *>(memchr(at, '>', static_cast<size_t>(end - at)));
      for (size_t max = 0; max <= strlen(c.tag) + 2; max++) {
        std::string_view scanned[4], looked_up[4];
        EXPECT_EQ(xml_find_tag_attrs(at, end, max, names, scanned, 4, c.cap), gt) << before << " " << len;
        if (!gt) continue;
        xml_find_attrs(std::string_view(at, std::min(static_cast<size_t>(gt - at) + 1, max)), names, looked_up, 4,
                       c.cap);
        for (int i = 0; i < 4; i++) {
          EXPECT_EQ(scanned[i].data(), looked_up[i].data()) << names[i] << " " << before << " " << len << " " << max;
          EXPECT_EQ(scanned[i].size(), looked_up[i].size()) << names[i] << " " << before << " " << len << " " << max;
        }
      }
    }
  }
}

// A value's closing quote at every position, before, at and after the end of
// the first 16 bytes, with the value cut by the capacity or by the end of the
// tag at every length: the value is the bytes up to the first of the three.
TEST(Markup, AttrQuoteAtEveryPosition) {
  const std::string_view names[] = {"a"};
  for (size_t value_len = 0; value_len <= 40; value_len++) {
    const std::string tag = "<p a=\"" + std::string(value_len, '7') + "\" b=\"" + std::string(40, '8') + "\">";
    const size_t value_start = 6;
    for (size_t cut = value_start; cut <= tag.size(); cut++) {
      for (size_t cap : {1, 2, 15, 16, 17, 18, 33, 64}) {
        const size_t expected = std::min({value_len, cap - 1, cut - value_start});
        std::string_view found[1];
        ASSERT_EQ(xml_find_attrs(std::string_view(tag.data(), cut), names, found, 1, cap), 1);
        EXPECT_EQ(found[0], std::string_view(tag.data() + value_start, expected))
            << value_len << " " << cut << " " << cap;
        found[0] = {};
        if (cut == tag.size()) {
          EXPECT_EQ(xml_find_tag_attrs(tag.data(), tag.data() + cut, 511, names, found, 1, cap), &tag.back());
          EXPECT_EQ(found[0], std::string_view(tag.data() + value_start, expected)) << value_len << " " << cap;
        }
      }
    }
  }
}

TEST(Markup, AttrLongValueIn512Buffer) {
  std::string tag = "<d p=\"" + std::string(600, '7') + "\">";
  char out[512];
  EXPECT_EQ(xml_get_attr(tag.c_str(), "p", out, sizeof out), 1);
  EXPECT_EQ(std::string(out), std::string(511, '7'));
}

TEST(Markup, FindCaseInsensitiveInsideRange) {
  const std::string s = "ab</P>cd</p>";
  const char *b = s.data(), *e = s.data() + s.size();
  EXPECT_EQ(sub_find_ci(b, e, "</p>", 4), b + 2);
  EXPECT_EQ(sub_find_ci(b + 3, e, "</p>", 4), b + 8);
  EXPECT_EQ(sub_find_ci(b + 3, e - 1, "</p>", 4), nullptr);  // would run past the range
  EXPECT_EQ(sub_find_ci(b, e, "CD", 2), b + 6);
  EXPECT_EQ(sub_find_ci(b, b, "a", 1), nullptr);
}

TEST(Markup, ForwardFinderMatchesFreshSearches) {
  const std::string s = "x</text>yy</TEXT>z";
  const char *b = s.data(), *e = s.data() + s.size();
  sub_forward_finder finder("</text>", 7, e);
  for (const char *from = b; from <= e; from++) EXPECT_EQ(finder.find(from), sub_find_ci(from, e, "</text>", 7));
}

}  // namespace
