// Generated inputs for the benchmark. Each format's file registers its
// generators with SUB_BENCH_INPUT; the benchmark runs every registered input
// through sub_parse at 100 KB, 1 MB, 16 MB and 64 MB.
#pragma once

#include <cstddef>
#include <string>

// Makes a file of about target_bytes bytes (a little more is fine).
using sub_bench_generator = std::string (*)(size_t target_bytes);

struct sub_bench_input {
  const char *name;  // benchmark name, such as "srt" or "ttml_unclosed_p"
  int format;        // the id passed to sub_parse (SUB_FORMAT_AUTO allowed)
  sub_bench_generator make;
};

bool sub_bench_register(const sub_bench_input &input);

#define SUB_BENCH_CONCAT2(a, b) a##b
#define SUB_BENCH_CONCAT(a, b)  SUB_BENCH_CONCAT2(a, b)
#define SUB_BENCH_INPUT(...) \
  static const bool SUB_BENCH_CONCAT(sub_bench_registered_, __LINE__) = sub_bench_register({__VA_ARGS__})

// A deterministic pseudo-random generator, so inputs are the same every run.
struct sub_bench_rng {
  unsigned long long state = 0x9E3779B97F4A7C15ull;
  unsigned next(unsigned bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<unsigned>(state % bound);
  }
};

// A clock time h:mm:ss<sep>fff for generated files: hours with at least
// hour_digits digits, the fraction with 2 (hundredths) or 3 (milliseconds).
std::string sub_bench_clock(unsigned ms, int hour_digits, char separator, int fraction_digits);

// A line of words of plausible subtitle length, from a fixed vocabulary with
// some accented and CJK words (valid UTF-8).
std::string sub_bench_words(sub_bench_rng &rng, unsigned min_words, unsigned max_words);
