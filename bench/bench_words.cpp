/*
 * Builds the clock times and word lines from which generators compose their files. Text depends
 * only on the arguments and the generator's state, which each call to the word function advances,
 * so changing the vocabulary or the number of draws changes everything generated after it.
 */
#include <cstdio>

#include "bench_inputs.h"

std::string sub_bench_clock(unsigned ms, int hour_digits, char separator, int fraction_digits) {
  char buf[40];
  // Hundredths are cut, not rounded: 3723456 ms is 1:02:03 with fraction 45, or 456 with three
  // digits.
  unsigned fraction = fraction_digits == 2 ? ms / 10 % 100 : ms % 1000;
  snprintf(buf, sizeof buf, "%0*u:%02u:%02u%c%0*u", hour_digits, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
           separator, fraction_digits, fraction);
  return buf;
}

std::string sub_bench_words(sub_bench_rng &rng, unsigned min_words, unsigned max_words) {
  static const char *const kWords[] = {
      "the",    "night",     "is",   "young", "and",    "so",    "are",      "we",     "where", "did",   "you",
      "go",     "yesterday", "I",    "don't", "know",   "what",  "happened", "café",   "naïve", "déjà",  "vu",
      "über",   "señor",     "come", "here",  "listen", "to",    "me",       "please", "wait",  "for",   "it",
      "太好了", "谢谢",      "再见", "弾幕",  "字幕",   "— no",  "really?",  "yes!",   "okay,", "fine.", "hurry",
      "up",     "behind",    "you",  "run",   "stop",   "never", "again",
  };
  constexpr unsigned kCount = sizeof kWords / sizeof kWords[0];
  // Both bounds are inclusive; max_words must not be below min_words.
  unsigned n = min_words + rng.next(max_words - min_words + 1);
  std::string out;
  for (unsigned i = 0; i < n; i++) {
    if (i) out += ' ';
    out += kWords[rng.next(kCount)];
  }
  return out;
}
