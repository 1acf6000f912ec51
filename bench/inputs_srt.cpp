// SubRip inputs: ordinary numbered cues of one or two lines.
#include <sub.h>

#include <cstdio>

#include "bench_inputs.h"

namespace {

std::string clock(unsigned ms) { return sub_bench_clock(ms, 2, ',', 3); }

std::string make_srt(size_t bytes) {
  sub_bench_rng rng;
  std::string out;
  // The size is tested only before a cue, so the last cue runs past bytes; the extra 256 is room
  // for it.
  out.reserve(bytes + 256);
  unsigned t = 0;
  for (unsigned i = 1; out.size() < bytes; i++) {
    out += std::to_string(i) + "\n" + clock(t) + " --> " + clock(t + 2500) + "\n";
    out += sub_bench_words(rng, 3, 9) + "\n";
    if (rng.next(2)) out += sub_bench_words(rng, 2, 7) + "\n";
    // The blank line ends the cue, keeping the next number out of its text.
    out += "\n";
    t += 3000;
  }
  return out;
}

}  // namespace

SUB_BENCH_INPUT("srt", SUB_FORMAT_AUTO, make_srt);
