// ASS inputs: a script header and styles, then Dialogue lines with override
// codes, commas and hard breaks in their text; and a hostile layout with Text
// as the 64th column of lines full of commas.
#include <sub.h>

#include <cstdio>

#include "bench_inputs.h"

namespace {

std::string clock(unsigned ms) { return sub_bench_clock(ms, 1, '.', 2); }

std::string make_ass(size_t bytes) {
  sub_bench_rng rng;
  std::string out =
      "[Script Info]\nTitle: generated\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n"
      "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment\n"
      "Style: Default,Arial,48,&H00FFFFFF,0,0,2\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  out.reserve(bytes + 256);
  unsigned t = 0;
  while (out.size() < bytes) {
    out += rng.next(20) == 0 ? "Comment: 0," : "Dialogue: 0,";
    out += clock(t) + "," + clock(t + 2500) + ",Default,,0,0,0,,";
    if (rng.next(3) == 0) out += "{\\i1}";
    out += sub_bench_words(rng, 3, 9);
    if (rng.next(2)) out += ", " + sub_bench_words(rng, 1, 3);
    if (rng.next(2)) out += "\\N" + sub_bench_words(rng, 2, 7);
    out += "\n";
    t += 3000;
  }
  return out;
}

std::string make_ass_wide(size_t bytes) {
  std::string out = "[Events]\nFormat: Start, End";
  for (int i = 2; i < 63; i++) out += ", F" + std::to_string(i);
  out += ", Text\n";
  out.reserve(bytes + 512);
  unsigned t = 0;
  while (out.size() < bytes) {
    out += "Dialogue: " + clock(t) + "," + clock(t + 1000);
    for (int i = 2; i < 63; i++) out += ",x";
    out += ",a,b,c\\n\\N\\\\d,e,f,g,h,i,j,k\n";
    t += 1000;
  }
  return out;
}

}  // namespace

SUB_BENCH_INPUT("ass", SUB_FORMAT_AUTO, make_ass);
SUB_BENCH_INPUT("ass_64_columns", SUB_FORMAT_ASS, make_ass_wide);
