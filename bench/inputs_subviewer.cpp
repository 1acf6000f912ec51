// SubViewer 2 inputs: the [INFORMATION] header, then cues of one or two text
// lines with [br] markers.
#include <sub.h>

#include <cstdio>

#include "bench_inputs.h"

namespace {

std::string clock(unsigned ms) {
  char buf[32];
  // Division drops what is below a hundredth: 3723456 ms gives 01:02:03.45. Hours start again at
  // 00 after 99, which keeps the field at two digits.
  snprintf(buf, sizeof buf, "%02u:%02u:%02u.%02u", ms / 3600000 % 100, ms / 60000 % 60, ms / 1000 % 60, ms / 10 % 100);
  return buf;
}

std::string make_subviewer(size_t bytes) {
  sub_bench_rng rng;
  std::string out =
      "[INFORMATION]\n[TITLE]generated\n[AUTHOR]\n[SOURCE]\n[PRG]\n[FILEPATH]\n[DELAY]0\n[CD TRACK]0\n"
      "[COMMENT]\n[END INFORMATION]\n[SUBTITLE]\n[COLF]&HFFFFFF,[STYLE]bd,[SIZE]18,[FONT]Arial\n";
  out.reserve(bytes + 256);
  unsigned t = 0;
  while (out.size() < bytes) {
    out += clock(t) + "," + clock(t + 2500) + "\n" + sub_bench_words(rng, 3, 9);
    if (rng.next(2)) out += "[br]" + sub_bench_words(rng, 2, 7);
    out += "\n";
    // A real second text line, for about one cue in four, whether or not the first line already
    // holds a [br].
    if (rng.next(4) == 0) out += sub_bench_words(rng, 2, 5) + "\n";
    out += "\n";
    t += 3000;
  }
  return out;
}

}  // namespace

SUB_BENCH_INPUT("subviewer", SUB_FORMAT_AUTO, make_subviewer);
