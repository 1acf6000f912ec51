// LRC inputs: ordinary lyrics in time order (metadata, one or two tags per
// line), and a hostile file of a few times repeated in shuffled order, which
// an exchange sort would take hours over.
#include <sub.h>

#include <cstdio>

#include "bench_inputs.h"

namespace {

std::string tag(unsigned ms) {
  char buf[24];
  snprintf(buf, sizeof buf, "[%02u:%02u.%02u]", ms / 60000, ms / 1000 % 60, ms / 10 % 100);
  return buf;
}

std::string make_lrc(size_t bytes) {
  sub_bench_rng rng;
  std::string out = "[ti:Generated]\n[ar:libsub bench]\n[al:Numbers]\n[offset:-120]\n\n";
  out.reserve(bytes + 256);
  unsigned t = 1000;
  while (out.size() < bytes) {
    out += tag(t);
    if (rng.next(8) == 0) out += tag(t + 600000);
    out += sub_bench_words(rng, 3, 9) + "\n";
    t += 1500 + rng.next(3000);
  }
  return out;
}

std::string make_lrc_equal_times(size_t bytes) {
  sub_bench_rng rng;
  std::string out;
  out.reserve(bytes + 64);
  while (out.size() < bytes) {
    out += tag(1000 * rng.next(40));
    if (rng.next(2)) out += tag(1000 * rng.next(40));
    out += sub_bench_words(rng, 1, 3) + "\n";
  }
  return out;
}

}  // namespace

SUB_BENCH_INPUT("lrc", SUB_FORMAT_AUTO, make_lrc);
SUB_BENCH_INPUT("lrc_equal_times", SUB_FORMAT_LRC, make_lrc_equal_times);
