#include "bench_inputs.h"

std::string sub_bench_words(sub_bench_rng &rng, unsigned min_words, unsigned max_words) {
  static const char *const kWords[] = {
      "the", "night", "is", "young", "and", "so", "are", "we", "where", "did", "you", "go", "yesterday",
      "I", "don't", "know", "what", "happened", "café", "naïve", "déjà", "vu", "über", "señor", "come", "here",
      "listen", "to", "me", "please", "wait", "for", "it", "太好了", "谢谢", "再见", "弾幕", "字幕", "— no",
      "really?", "yes!", "okay,", "fine.", "hurry", "up", "behind", "you", "run", "stop", "never", "again",
  };
  constexpr unsigned kCount = sizeof kWords / sizeof kWords[0];
  unsigned n = min_words + rng.next(max_words - min_words + 1);
  std::string out;
  for (unsigned i = 0; i < n; i++) {
    if (i) out += ' ';
    out += kWords[rng.next(kCount)];
  }
  return out;
}
