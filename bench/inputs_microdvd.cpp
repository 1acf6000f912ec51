// MicroDVD inputs: a frame-rate line, then cues with "|" breaks and style
// groups; and a hostile text of braces that close too late or not at all.
#include <sub.h>

#include <cstdio>

#include "bench_inputs.h"

namespace {

std::string frames(unsigned start, unsigned end) {
  char buf[32];
  snprintf(buf, sizeof buf, "{%u}{%u}", start, end);
  return buf;
}

std::string make_microdvd(size_t bytes) {
  sub_bench_rng rng;
  std::string out = "{1}{1}23.976\n";
  out.reserve(bytes + 256);
  unsigned f = 0;
  while (out.size() < bytes) {
    out += frames(f, f + 60);
    if (rng.next(4) == 0) out += "{y:i}";
    out += sub_bench_words(rng, 3, 9);
    if (rng.next(2)) {
      out += "|";
      out += sub_bench_words(rng, 2, 7);
    }
    out += "\n";
    f += 72;
  }
  return out;
}

std::string make_microdvd_braces(size_t bytes) {
  std::string out;
  out.reserve(bytes + 256);
  unsigned f = 0;
  while (out.size() < bytes) {
    out += frames(f, f + 25);
    for (int i = 0; i < 8; i++) out += "{c:$0000FF}a{ no closing brace within the group limit at all }|";
    out += "{ unclosed\n";
    f += 25;
  }
  return out;
}

}  // namespace

SUB_BENCH_INPUT("microdvd", SUB_FORMAT_AUTO, make_microdvd);
SUB_BENCH_INPUT("microdvd_braces", SUB_FORMAT_MICRODVD, make_microdvd_braces);
