// TTML inputs: an ordinary document, and one of paragraphs that never close,
// where searching again from each paragraph for "</p>" and for the element
// names that no longer occur would cost time quadratic in the size.
#include <sub.h>

#include <cstdio>

#include "bench_inputs.h"

namespace {

std::string clock(unsigned ms) { return sub_bench_clock(ms, 2, '.', 3); }

const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:tts=\"http://www.w3.org/ns/ttml#styling\" "
    "ttp:tickRate=\"10000000\" xml:lang=\"en\">\n<head><styling><style xml:id=\"s1\" tts:color=\"white\"/>"
    "</styling></head>\n<body><div>\n";

std::string make_ttml(size_t bytes) {
  sub_bench_rng rng;
  std::string out = kHead;
  out.reserve(bytes + 256);
  for (unsigned t = 0; out.size() < bytes; t += 3000) {
    out += "<p begin=\"" + clock(t) + "\" end=\"" + clock(t + 2500) + "\" style=\"s1\">";
    out += sub_bench_words(rng, 3, 9);
    if (rng.next(2)) out += "<br/>" + sub_bench_words(rng, 2, 7);
    if (rng.next(3) == 0) out += " <span tts:fontStyle=\"italic\">" + sub_bench_words(rng, 1, 3) + "</span>";
    out += "</p>\n";
  }
  return out + "</div></body></tt>\n";
}

std::string make_ttml_unclosed_p(size_t bytes) {
  std::string out = "<tt><body><p begin=\"1s\" end=\"2s\">first</p>\n";
  out.reserve(bytes + 64);
  while (out.size() < bytes) out += "<p begin=\"3s\" end=\"4s\">never closed\n";
  return out;
}

}  // namespace

SUB_BENCH_INPUT("ttml", SUB_FORMAT_TTML, make_ttml);
SUB_BENCH_INPUT("ttml_unclosed_p", SUB_FORMAT_TTML, make_ttml_unclosed_p);
