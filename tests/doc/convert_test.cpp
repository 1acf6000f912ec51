// The converters as a host meets them in libsubdoc.so: targets by name, the
// conversions of a document, its cues' plain text and styling, the options,
// and round trips of every writer over the bundled samples and the corpus.
#include <gtest/gtest.h>
#include <sub_convert.h>
#include <yyjson.h>

#include <memory>
#include <string>
#include <vector>

#include "convert_roundtrip.h"
#include "test_support.h"

namespace {

// Drives the converters through the library's C interface, with doc_ptr owning each parsed
// document and convert() copying each result into a string before freeing it. The first tests work
// mostly from one two-cue SRT text and compare the output of each target, the plain text, the
// styled spans and the options with fixed strings and values. The ConvertLibrary tests instead
// take files: each is parsed, reduced to roundtrip::cue summaries, written by every writer in
// kTargets, read back and compared for what that target can carry. Files that do not parse are
// passed over there, so a minimum count of parsed files keeps those tests meaningful.
struct doc_deleter {
  void operator()(sub_doc *doc) const { sub_doc_free(doc); }
};
using doc_ptr = std::unique_ptr<sub_doc, doc_deleter>;

// A failed parse still gives a document, so callers look at sub_doc_status, not at the pointer.
// The size goes along with the data, so the text may hold any byte.
doc_ptr parse(const std::string &text, int format = SUB_FORMAT_AUTO) {
  return doc_ptr(sub_doc_parse(text.data(), text.size(), format, nullptr, 0));
}

// The conversion as a string, "(null)" for a NULL result; len must match.
std::string convert(const sub_doc *doc, int target, const sub_convert_options *options = nullptr,
                    int *dropped = nullptr) {
  // A value that the call has to overwrite: if a NULL result left len alone, the check for 0 below
  // would see 99.
  size_t len = 99;
  char *text = sub_doc_convert(doc, target, options, &len, dropped);
  if (!text) {
    EXPECT_EQ(len, 0u);
    return "(null)";
  }
  std::string s(text, len);
  // Equal only when the text is terminated right at len and has no zero byte inside, so that a
  // host may use it as a C string or by its length.
  EXPECT_EQ(strlen(text), len);
  // The text belongs to the caller and goes back through sub_convert_free; s already holds a copy.
  sub_convert_free(text);
  return s;
}

// Cue 0 has two lines, a placement tag, italics, a colour and a font; cue 1 has bold and a literal
// "&amp;" that the SRT reader leaves undecoded. The expected strings and span indices in the tests
// below depend on this exact text.
const char kSrt[] =
    "1\n00:00:01,000 --> 00:00:02,500\n{\\an8}<i>Hello</i> <font color=\"#ff0000\" face=\"Serif\">red</font>\n"
    "next\n\n"
    "2\n00:00:03,000 --> 00:00:04,000\n<b>bold</b> &amp; plain\n";

// Only case is ignored. "webvtt" and "txt" are second names for the VTT and text targets, but
// "ssa" is no name for ASS, and "srt " fails because blanks are not trimmed. Unknown, empty and
// null names all give -1.
TEST(Convert, TargetsAreNamedInAnyCase) {
  const struct {
    const char *name;
    int id;
  } cases[] = {{"srt", SUB_CONVERT_SRT},
               {"VTT", SUB_CONVERT_VTT},
               {"WebVTT", SUB_CONVERT_VTT},
               {"ass", SUB_CONVERT_ASS},
               {"lrc", SUB_CONVERT_LRC},
               {"Json", SUB_CONVERT_JSON},
               {"text", SUB_CONVERT_TEXT},
               {"TXT", SUB_CONVERT_TEXT},
               {"ssa", -1},
               {"", -1},
               {"srt ", -1},
               {nullptr, -1}};
  for (const auto &c : cases) EXPECT_EQ(sub_convert_target(c.name), c.id) << (c.name ? c.name : "(null)");
}

TEST(Convert, EachTargetWritesTheCuesInItsOwnMarkup) {
  doc_ptr doc = parse(kSrt);
  ASSERT_EQ(sub_doc_status(doc.get()), SUB_OK);
  // SRT comes back with its markup as it went in, plus the blank line that ends the last cue.
  EXPECT_EQ(convert(doc.get(), SUB_CONVERT_SRT),
            "1\n00:00:01,000 --> 00:00:02,500\n{\\an8}<i>Hello</i> <font color=\"#ff0000\" face=\"Serif\">red</font>\n"
            "next\n\n2\n00:00:03,000 --> 00:00:04,000\n<b>bold</b> &amp; plain\n\n");
  std::string vtt = convert(doc.get(), SUB_CONVERT_VTT);
  // rfind from position 0 can only match at the very start, which makes this a prefix test; the
  // JSON check below does the same.
  EXPECT_EQ(vtt.rfind("WEBVTT\n", 0), 0u) << vtt;
  // The placement \an8 turns into the cue setting line:0 and the colour ff0000 into the class
  // c.red, while the font face is not written.
  EXPECT_NE(vtt.find("00:00:01.000 --> 00:00:02.500 line:0\n<i>Hello</i> <c.red>red</c>\nnext\n"), std::string::npos)
      << vtt;
  // The source holds the five characters "&amp;" as text, so VTT has to escape their ampersand
  // once more.
  EXPECT_NE(vtt.find("<b>bold</b> &amp;amp; plain"), std::string::npos) << vtt;
  std::string ass = convert(doc.get(), SUB_CONVERT_ASS);
  // ASS writes colours as blue, green, red, so ff0000 becomes &H0000FF&, and times in hundredths,
  // so 2500 ms becomes 0:00:02.50. The line break is \N, and \r drops the colour and font before
  // "next".
  EXPECT_NE(ass.find("Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\an8}{\\i1}Hello{\\i0} "
                     "{\\c&H0000FF&\\fnSerif}red\\N{\\r}next\n"),
            std::string::npos)
      << ass;
  // An LRC line has one time tag and no end, so the two lines of cue 0 are joined by a space and
  // its end at 2500 ms becomes an empty line tagged [00:02.50].
  EXPECT_EQ(convert(doc.get(), SUB_CONVERT_LRC),
            "[00:01.00]Hello red next\n[00:02.50]\n[00:03.00]bold &amp; plain\n"
            "[00:04.00]\n");
  EXPECT_EQ(convert(doc.get(), SUB_CONVERT_TEXT), "Hello red\nnext\n\nbold &amp; plain\n\n");
  std::string json = convert(doc.get(), SUB_CONVERT_JSON);
  EXPECT_EQ(json.rfind("{\"format\":\"srt\",\"cues\":[{\"start\":1000,\"end\":2500,\"lines\":[\"Hello red\",\"next\"],"
                       "\"align\":8,",
                       0),
            0u)
      << json;
}

TEST(Convert, NoDocumentOrAnUnknownTargetGivesNull) {
  doc_ptr doc = parse(kSrt);
  // Starts at 7 to show that the count is set to 0 even when there is no document to convert.
  int dropped = 7;
  EXPECT_EQ(convert(nullptr, SUB_CONVERT_SRT, nullptr, &dropped), "(null)");
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(convert(doc.get(), -1), "(null)");
  // Takes the text target as the last id; a target numbered after it would make this one valid and
  // the check would have to move.
  EXPECT_EQ(convert(doc.get(), SUB_CONVERT_TEXT + 1), "(null)");
  char *text = sub_doc_convert(doc.get(), SUB_CONVERT_SRT, nullptr, nullptr, nullptr);  // len and dropped may be NULL
  EXPECT_NE(text, nullptr);
  sub_convert_free(text);
  // Both release calls must accept null, so a host can free whatever it was given without testing
  // it.
  sub_convert_free(nullptr);
  sub_convert_cue_free(nullptr);
}

// A document that failed to parse is still a document: each target gives its bare frame or an
// empty string, never NULL, which is kept for a missing document or an unknown target.
TEST(Convert, AFailedDocumentConvertsToAnEmptyFile) {
  doc_ptr doc = parse("no cues here\n", SUB_FORMAT_SRT);
  ASSERT_NE(sub_doc_status(doc.get()), SUB_OK);
  EXPECT_EQ(convert(doc.get(), SUB_CONVERT_SRT), "");
  EXPECT_EQ(convert(doc.get(), SUB_CONVERT_VTT), "WEBVTT\n\n");
  EXPECT_NE(convert(doc.get(), SUB_CONVERT_ASS).find("[Events]\n"), std::string::npos);
  EXPECT_EQ(convert(doc.get(), SUB_CONVERT_LRC), "");
  EXPECT_EQ(convert(doc.get(), SUB_CONVERT_TEXT), "");
  EXPECT_NE(convert(doc.get(), SUB_CONVERT_JSON).find("\"cues\":[]"), std::string::npos);
}

TEST(Convert, PlainTextOfACueHasNoMarkup) {
  doc_ptr doc = parse(kSrt);
  size_t len = 99;
  char *text = sub_doc_cue_plain_text(doc.get(), 0, &len);
  ASSERT_NE(text, nullptr);
  // Lines are joined by a newline with none after the last, unlike the text target, which ends
  // each cue with a blank line.
  EXPECT_EQ(std::string(text, len), "Hello red\nnext");
  sub_convert_free(text);
  // The document has cues 0 and 1, so these are the nearest indices outside it. len is set anew on
  // each pass, or the 0 from the first would hide a missing write in the second.
  for (int cue : {-1, 2}) {
    len = 99;
    EXPECT_EQ(sub_doc_cue_plain_text(doc.get(), cue, &len), nullptr) << cue;
    EXPECT_EQ(len, 0u);
  }
  EXPECT_EQ(sub_doc_cue_plain_text(nullptr, 0, nullptr), nullptr);
}

TEST(Convert, StyledCueGivesSpansAndPlacement) {
  doc_ptr doc = parse(kSrt);
  sub_convert_cue *cue = sub_doc_cue_styled(doc.get(), 0);
  ASSERT_NE(cue, nullptr);
  EXPECT_EQ(cue->line_count, 2);
  EXPECT_EQ(cue->align, 8);
  EXPECT_EQ(cue->has_pos, 0);
  // The spans are "Hello", the space between the tags, "red" and "next": a change of style or of
  // line starts a new one. The assertion ends the test before a shorter array is indexed.
  ASSERT_EQ(cue->span_count, 4);
  const sub_convert_span &hello = cue->spans[0], &red = cue->spans[2], &next = cue->spans[3];
  EXPECT_STREQ(hello.text, "Hello");
  EXPECT_EQ(hello.flags, SUB_STYLE_ITALIC);
  EXPECT_EQ(hello.has_color, 0);
  // Null means that the cue names no font.
  EXPECT_EQ(hello.font, nullptr);
  EXPECT_STREQ(red.text, "red");
  EXPECT_EQ(red.len, 3u);
  EXPECT_EQ(red.has_color, 1);
  // The colour is 0xRRGGBB, in the order of the SRT attribute and not in that of ASS.
  EXPECT_EQ(red.color, 0xFF0000u);
  EXPECT_STREQ(red.font, "Serif");
  EXPECT_EQ(next.line, 1);
  EXPECT_EQ(next.flags, 0u);
  // hello, red and next refer into this cue, so it is released only after their last use.
  sub_convert_cue_free(cue);
  EXPECT_EQ(sub_doc_cue_styled(doc.get(), 2), nullptr);
  EXPECT_EQ(sub_doc_cue_styled(nullptr, 0), nullptr);
}

TEST(Convert, OptionsShiftTimesAndShapeTheAssScript) {
  doc_ptr doc = parse(kSrt);
  sub_convert_options o{};
  o.shift_ms = -1500;
  // Cue 0 starts at 1000 - 1500 = -500 ms, which is held at 0, and ends at 2500 - 1500 = 1000 ms.
  // The 35 characters are 2 for the number line, 30 for the time line and 3 of the text.
  EXPECT_EQ(convert(doc.get(), SUB_CONVERT_SRT, &o).substr(0, 35), "1\n00:00:00,000 --> 00:00:01,000\n{\\a");
  o = {};
  o.play_res_x = 640;
  o.play_res_y = 480;
  o.font_name = "DejaVu Sans";
  o.font_size = 30;
  std::string ass = convert(doc.get(), SUB_CONVERT_ASS, &o);
  EXPECT_NE(ass.find("PlayResX: 640\nPlayResY: 480\n"), std::string::npos) << ass;
  EXPECT_NE(ass.find("Style: Default,DejaVu Sans,30,"), std::string::npos) << ass;
  // Clears the font and size set above, so that the defaults checked below are really the
  // library's: a zero field means the default.
  o = {};
  o.play_res_x = 640;  // without its height the canvas is the default one
  ass = convert(doc.get(), SUB_CONVERT_ASS, &o);
  EXPECT_NE(ass.find("PlayResX: 1920\nPlayResY: 1080\nWrapStyle: 0\n"), std::string::npos) << ass;
  EXPECT_NE(ass.find("Style: Default,Arial,60,"), std::string::npos) << ass;
}

// The JSON target escapes as the result document does and writes each
// ill-formed UTF-8 sequence as U+FFFD: a stray CP1252 byte that the decoder
// keeps in a UTF-8 file, in a line, a span and a font name, must not make
// the text invalid JSON.
TEST(Convert, JsonTargetIsValidJsonSpelledAsTheResultDocument) {
  // Holds two kinds of ill-formed UTF-8: the single byte E9, and E2 82, a three-byte sequence that
  // lacks its last byte. The valid C3 A9 between them must pass unchanged.
  const std::string srt =
      "1\n00:00:01,000 --> 00:00:02,000\n<font face=\"Caf\xE9\">caf\xE9</font> \"ol\xC3\xA9\" \x01\x08\x0C\\ "
      "\xE2\x82 end\n";
  doc_ptr doc = parse(srt);
  ASSERT_EQ(sub_doc_status(doc.get()), SUB_OK);
  // Without this the test could pass for the wrong reason: had the decoder replaced the byte, the
  // writer would have nothing to repair.
  ASSERT_NE(std::string(sub_doc_cue_line(doc.get(), 0, 0)).find("caf\xE9"), std::string::npos) << "the byte is kept";
  const std::string out = convert(doc.get(), SUB_CONVERT_JSON);
  // With no flags yyjson rejects invalid UTF-8 and unescaped control characters, so getting a
  // document at all is the validity check.
  yyjson_doc *json = yyjson_read(out.data(), out.size(), 0);
  ASSERT_NE(json, nullptr) << out;
  yyjson_val *cue = yyjson_arr_get(yyjson_obj_get(yyjson_doc_get_root(json), "cues"), 0);
  // The cut sequence E2 82 becomes one U+FFFD, not one for each byte.
  const std::string repaired = "caf\xEF\xBF\xBD \"ol\xC3\xA9\" \x01\x08\x0C\\ \xEF\xBF\xBD end";
  EXPECT_STREQ(yyjson_get_str(yyjson_arr_get(yyjson_obj_get(cue, "lines"), 0)), repaired.c_str());
  yyjson_val *span = yyjson_arr_get(yyjson_obj_get(cue, "spans"), 0);
  EXPECT_STREQ(yyjson_get_str(yyjson_obj_get(span, "text")), "caf\xEF\xBF\xBD");
  EXPECT_STREQ(yyjson_get_str(yyjson_obj_get(span, "font")), "Caf\xEF\xBF\xBD");
  // The strings read above live in this JSON document, so it is freed after the comparisons.
  yyjson_doc_free(json);

  // The result document keeps the markup; what follows it is spelled alike.
  const std::string result = sub_doc_result_json(doc.get());
  const std::string tail = " \\\"ol\xC3\xA9\\\" \\u0001\\b\\f\\\\ \xEF\xBF\xBD end\"";
  EXPECT_NE(result.find("</font>" + tail), std::string::npos) << result;
  EXPECT_NE(out.find("\"lines\":[\"caf\xEF\xBF\xBD" + tail + "]"), std::string::npos) << out;
}

TEST(Convert, DanmakuBeyondTheLanesAreDroppedAndCounted) {
  std::string xml = "<i>\n";
  // Forty scrolling comments at the same second, more than half-filled lanes can hold, and then
  // one positioned comment: 41 in all.
  for (int i = 0; i < 40; i++) xml += "<d p=\"1.0,1,25,16777215\">comment " + std::to_string(i) + "</d>\n";
  xml += "<d p=\"2.0,7,25,16777215\">[0,0,\"1-1\",4.5,\"positioned\"]</d>\n</i>\n";
  doc_ptr doc = parse(xml);
  ASSERT_EQ(sub_doc_status(doc.get()), SUB_OK);
  sub_convert_options o{};
  o.lane_fill = 0.5f;
  o.opacity = 0.5f;
  int dropped = -1;
  std::string ass = convert(doc.get(), SUB_CONVERT_ASS, &o, &dropped);
  int drawn = 0;
  // The leading newline matches only lines that begin with Dialogue, and starting again at at + 1
  // counts each once.
  for (size_t at = ass.find("\nDialogue:"); at != std::string::npos; at = ass.find("\nDialogue:", at + 1)) drawn++;
  EXPECT_GT(drawn, 0);
  // Every comment is either drawn or counted as dropped; none may vanish unreported.
  EXPECT_EQ(drawn + dropped, 41);
  // ASS puts transparency before the colour, 00 being opaque, so an opacity of 0.5 gives 80 in
  // front of white FFFFFF.
  EXPECT_NE(ass.find("Style: Danmaku,Arial,48,&H80FFFFFF,"), std::string::npos) << ass.substr(0, 900);
  dropped = -1;
  // SRT has no lanes and loses nothing, but the count must still be written over the -1.
  convert(doc.get(), SUB_CONVERT_SRT, nullptr, &dropped);
  EXPECT_EQ(dropped, 0);
}

// Round trips through the library: parse, convert, parse the output, and
// compare what the target carries.
std::vector<roundtrip::cue> summaries(const sub_doc *doc) {
  std::vector<roundtrip::cue> out;
  for (int i = 0; i < sub_doc_cue_count(doc); i++) {
    sub_convert_cue *styled = sub_doc_cue_styled(doc, i);
    EXPECT_NE(styled, nullptr);
    // A function that returns a value cannot use ASSERT, so the failure is recorded above and the
    // loop left before the null is read.
    if (!styled) break;
    roundtrip::cue c{sub_doc_cue_start_ms(doc, i),
                     sub_doc_cue_end_ms(doc, i),
                     {},
                     styled->align,
                     styled->has_pos != 0,
                     styled->pos_x,
                     styled->pos_y};
    // Text and font are copied into strings, since the spans go with the styled cue below. A null
    // font is stored as "", so the comparison treats no font and an empty name alike.
    for (int r = 0; r < styled->span_count; r++) {
      const sub_convert_span &s = styled->spans[r];
      c.runs.push_back(
          {s.line, std::string(s.text, s.len), s.flags, s.has_color != 0, s.color, s.font ? s.font : "", s.size});
    }
    sub_convert_cue_free(styled);
    out.push_back(c);
  }
  return out;
}

struct target_case {
  int writer;
  roundtrip::target kept;
  int format;  // the parser that reads the output back; -1 for JSON
};
// Pairs each writer with the parser for its output and with the rules for what survives. The text
// target is absent because its output has no times to read back.
const target_case kTargets[] = {
    {SUB_CONVERT_SRT, roundtrip::target::srt, SUB_FORMAT_SRT},
    {SUB_CONVERT_VTT, roundtrip::target::vtt, SUB_FORMAT_VTT},
    {SUB_CONVERT_ASS, roundtrip::target::ass, SUB_FORMAT_ASS},
    {SUB_CONVERT_LRC, roundtrip::target::lrc, SUB_FORMAT_LRC},
    {SUB_CONVERT_JSON, roundtrip::target::json, -1},
};

// Returns whether the file parsed, which callers add up as 0 or 1; differences after the round
// trip are reported by expect_same and do not change the result.
bool round_trip_file(const std::string &path) {
  doc_ptr doc = parse(subtest::read_file(path));
  if (sub_doc_status(doc.get()) != SUB_OK) return false;
  const std::vector<roundtrip::cue> source = summaries(doc.get());
  // The first cue decides for the whole file.
  bool danmaku = sub_doc_cue_count(doc.get()) > 0 && sub_doc_cue_is_danmu(doc.get(), 0);
  for (const target_case &t : kTargets) {
    if (danmaku && t.writer == SUB_CONVERT_ASS) continue;  // laid out in lanes: the libass check
    if (roundtrip::is_exception(path, t.kept)) continue;
    std::string out = convert(doc.get(), t.writer);
    // Stays empty when the output cannot be parsed, so a source with cues then fails in
    // expect_same.
    std::vector<roundtrip::cue> back;
    if (t.format < 0) {
      back = roundtrip::json_summaries(out);
    } else if (!source.empty()) {
      // Reached only for a source with cues: without any, the output has none to parse either, and
      // an empty list is the right answer.
      doc_ptr again = parse(out, t.format);
      if (sub_doc_status(again.get()) == SUB_OK) back = summaries(again.get());
    }
    roundtrip::expect_same(source, back, t.kept, path + " as " + sub_doc_format_name(t.format < 0 ? 0 : t.format));
  }
  return true;
}

TEST(ConvertLibrary, BundledSamplesComeBackFromEveryWriter) {
  int parsed = 0;
  for (const char *dir : {SUB_TEST_DATA, SUB_EXAMPLES})
    for (const std::string &file : roundtrip::files_under(dir)) parsed += round_trip_file(file);
  // A floor, not an exact count: added samples pass, but if parsing broke widely, every file would
  // be skipped and the test would otherwise succeed.
  EXPECT_GE(parsed, 18);
}

TEST(ConvertLibrary, CorpusFilesComeBackFromEveryWriter) {
  std::vector<std::string> files = roundtrip::files_under(SUB_CORPUS);
  // The corpus is optional, so its absence skips the test instead of failing it.
  if (files.empty()) GTEST_SKIP() << "no corpus at " << SUB_CORPUS;
  int parsed = 0;
  for (const std::string &file : files) parsed += round_trip_file(file);
  EXPECT_GE(parsed, 240) << "of " << files.size();
}

}  // namespace
