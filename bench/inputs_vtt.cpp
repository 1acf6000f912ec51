// WebVTT inputs: a header, occasional NOTE blocks, cues with identifiers,
// settings and voice spans.
#include <sub.h>

#include <cstdio>

#include "bench_inputs.h"

namespace {

std::string clock(unsigned ms) { return sub_bench_clock(ms, 2, '.', 3); }

std::string make_vtt(size_t bytes) {
  sub_bench_rng rng;
  std::string out = "WEBVTT - generated\nKind: captions\nLanguage: en\n\n";
  out.reserve(bytes + 256);
  unsigned t = 0;
  for (unsigned i = 1; out.size() < bytes; i++) {
    // Since i starts at 1, the first note stands before cue-50; its blank line keeps that cue's
    // identifier out of the note.
    if (i % 50 == 0) out += "NOTE\n" + sub_bench_words(rng, 4, 10) + "\n\n";
    out += "cue-" + std::to_string(i) + "\n" + clock(t) + " --> " + clock(t + 2500);
    if (rng.next(3) == 0) out += " align:start position:10%";
    out += "\n";
    // The parentheses matter: + binds tighter than ?:, so without them a cue with the voice tag
    // would get neither words nor line end.
    out += (rng.next(4) == 0 ? "<v Narrator>" : "") + sub_bench_words(rng, 3, 9) + "\n";
    if (rng.next(2)) out += sub_bench_words(rng, 2, 7) + "\n";
    out += "\n";
    t += 3000;
  }
  return out;
}

}  // namespace

SUB_BENCH_INPUT("vtt", SUB_FORMAT_AUTO, make_vtt);
