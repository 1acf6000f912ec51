// YouTube timed-text inputs: an ordinary transcript, and one of text
// elements that never close, where searching again from each element for
// "</text>" would cost time quadratic in the size.
#include <sub.h>

#include "bench_inputs.h"

namespace {

std::string make_ytxml(size_t bytes) {
  sub_bench_rng rng;
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><transcript>\n";
  out.reserve(bytes + 256);
  for (unsigned t = 0; out.size() < bytes; t += 2870) {
    out += "<text start=\"" + std::to_string(t / 1000) + "." + std::to_string(t % 1000) + "\" dur=\"2.75\">";
    out += sub_bench_words(rng, 3, 10);
    if (rng.next(4) == 0) out += " &amp;#39;ok&amp;#39;";
    out += "</text>\n";
  }
  return out + "</transcript>\n";
}

std::string make_ytxml_unclosed_text(size_t bytes) {
  std::string out = "<transcript><text start=\"1\" dur=\"1\">first</text>\n";
  out.reserve(bytes + 64);
  while (out.size() < bytes) out += "<text start=\"2\" dur=\"1\">never closed\n";
  return out;
}

}  // namespace

SUB_BENCH_INPUT("ytxml", SUB_FORMAT_YTXML, make_ytxml);
SUB_BENCH_INPUT("ytxml_unclosed_text", SUB_FORMAT_YTXML, make_ytxml_unclosed_text);
