// Hostile inputs at size: each must parse in time proportional to its length,
// so they also run at 64 MB, where a quadratic step would stand out.
#include <sub.h>

#include <string>

#include "bench_inputs.h"

namespace {

std::string fill(size_t bytes, const std::string &head, const std::string &unit, const std::string &tail) {
  std::string out;
  out.reserve(bytes + unit.size() + head.size() + tail.size());
  out += head;
  while (out.size() < bytes) out += unit;
  return out + tail;
}

// A cue after the hostile bulk, found only by SRT, the last parser of the
// automatic order: every parser reads the whole bulk first.
const std::string kLastCue = "\n00:00:01,000 --> 00:00:02,000\nfound\n";

// One line without a terminator, with the bytes markup scanners look for.
std::string make_single_line(size_t bytes) {
  std::string out(bytes, 'a');
  for (size_t i = 0; i < bytes; i += 61) out[i] = "<>{}[],:\"=&; -"[(i / 61) % 14];
  return out + kLastCue;
}

std::string make_terminators(size_t bytes) { return fill(bytes, "", "\n\r\n\r\r\n\r\xE2\x80\xA8", kLastCue); }

std::string make_bilibili_comments(size_t bytes) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><i>";
  out.reserve(bytes + 128);
  for (unsigned i = 0; out.size() < bytes; i++)
    out += "<d p=\"" + std::to_string(i % 100000) + ".25,1,25,16777215,0,0,u,1\">c" + std::to_string(i) + "</d>";
  return out + "</i>";
}

std::string make_acfun_deep(size_t bytes) {
  const std::string nest = std::string(10000, '[') + std::string(10000, ']');
  return fill(bytes, "[[{\"c\":\"1,255,1,25\",\"m\":\"x\"}]", "," + nest, "]");
}

std::string make_ttml_frames(size_t bytes) {
  return fill(bytes, "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>",
              "<p begin=\"25f\" end=\"50f\">frames</p><p begin=\"10000t\" end=\"20000t\">ticks</p>\n",
              "</div></body></tt>");
}

// Divs nested far deeper than the timing model follows, paragraphs timed
// only by their spans or not at all, and comments among them.
std::string make_ttml_context(size_t bytes) {
  const std::string nest = std::string("<div begin=\"1ms\" timeContainer=\"seq\">") + "<!-- <p> -->";
  std::string unit;
  for (int i = 0; i < 200; i++) unit += nest;
  for (int i = 0; i < 50; i++)
    unit += "<p><span begin=\"1ms\"><span><span begin=\"1ms\" dur=\"00:00:01\">x</span></span></span></p><p>open</p>";
  for (int i = 0; i < 200; i++) unit += "</div>";
  return fill(bytes, "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body>", unit + "\n", "</body></tt>");
}

// One paragraph holding the whole bulk: timed and nested spans, whose times
// the paragraph takes, and line breaks.
std::string make_ttml_spans(size_t bytes) {
  return fill(bytes, "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div><p>",
              "<span begin=\"1ms\"><span end=\"5ms\">a</span></span><span>b<br/></span>\n", "</p></div></body></tt>");
}

// A comment left open, read as text, and more comment openings after it,
// each of which would look for its end.
std::string make_ttml_open_comment(size_t bytes) {
  return fill(bytes, "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div><!-- ",
              "<p>open</p><!-- <p begin=\"1s\">c</p>\n", "</div></body></tt>");
}

// Cues without a blank line between them: the whole text is one block in
// which every timing line starts a cue, its number line just before it.
std::string make_srt_no_blank_lines(size_t bytes) {
  return fill(bytes, "", "7\n00:00:01,000 --> 00:00:02,000\ntext\n42\nmore\n", "");
}

std::string make_vtt_no_blank_lines(size_t bytes) {
  return fill(bytes, "WEBVTT\n\n", "00:00:01.000 --> 00:00:02.000 align:start position:0%\ntext\n", "");
}

// SubRip text blocks after a cue, each read again as that cue's text, and
// number lines that may turn out to be the next cue's number.
std::string make_srt_continued(size_t bytes) {
  return fill(bytes, "1\n00:00:01,000 --> 00:00:02,000\nA\n", "\nmore - text -> here\n42\n7\nand - more\n", "");
}

std::string make_ass_commas(size_t bytes) {
  return fill(bytes,
              "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
              "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n",
              "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a" + std::string(1000, ',') + "b\n", "");
}

std::string make_sami_digits(size_t bytes) {
  // 31 digits do not fit a time: those syncs make no entry.
  return fill(bytes, "<SAMI><BODY>\n", "<SYNC Start=1234567890123456789012345678901><P>x\n",
              "<SYNC Start=1000><P>found\n</BODY></SAMI>\n");
}

std::string make_srt_nul(size_t bytes) {
  return fill(bytes, "", std::string("1\n00:00:01,000 --> 00:00:02,000\nA\0B\0C\n\n", 39), "");
}

}  // namespace

SUB_BENCH_INPUT("hostile_single_line", SUB_FORMAT_AUTO, make_single_line);
SUB_BENCH_INPUT("hostile_terminators", SUB_FORMAT_AUTO, make_terminators);
SUB_BENCH_INPUT("hostile_bilibili_comments", SUB_FORMAT_BILIBILI, make_bilibili_comments);
SUB_BENCH_INPUT("hostile_acfun_deep", SUB_FORMAT_ACFUN, make_acfun_deep);
SUB_BENCH_INPUT("hostile_ttml_frames", SUB_FORMAT_TTML, make_ttml_frames);
SUB_BENCH_INPUT("hostile_ttml_context", SUB_FORMAT_TTML, make_ttml_context);
SUB_BENCH_INPUT("hostile_srt_continued", SUB_FORMAT_SRT, make_srt_continued);
SUB_BENCH_INPUT("hostile_ttml_spans", SUB_FORMAT_TTML, make_ttml_spans);
SUB_BENCH_INPUT("hostile_ttml_open_comment", SUB_FORMAT_TTML, make_ttml_open_comment);
SUB_BENCH_INPUT("hostile_srt_no_blank_lines", SUB_FORMAT_SRT, make_srt_no_blank_lines);
SUB_BENCH_INPUT("hostile_vtt_no_blank_lines", SUB_FORMAT_VTT, make_vtt_no_blank_lines);
SUB_BENCH_INPUT("hostile_ass_commas", SUB_FORMAT_ASS, make_ass_commas);
SUB_BENCH_INPUT("hostile_sami_digits", SUB_FORMAT_SAMI, make_sami_digits);
SUB_BENCH_INPUT("hostile_srt_nul", SUB_FORMAT_SRT, make_srt_nul);
