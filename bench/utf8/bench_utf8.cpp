// The UTF-8 check of every text the decoder is given, each way this build
// and processor offer, alone and making the decoder's copy, and the whole
// count, beside memcpy on the same bytes in the same run: bytes_per_second is
// input bytes. The texts are subtitle-like lines, 64 KB (held in the caches)
// and 16 MB (as the main benchmark's inputs).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "sub_util/decode.h"
#include "sub_util/utf8_scan.h"

namespace {

// Both pointers refer to string literals, so a sample stays valid for the whole run. The lines
// text must not be empty, because text() appends it until the size is reached.
struct sample {
  const char *name;
  const char *lines;
};

const sample kSamples[] = {
    {"ascii", "00:01:02,000 --> 00:01:04,500\nWhere are you going tonight?\n\n"},
    {"latin", "00:01:02,000 --> 00:01:04,500\nO\u00f9 vas-tu ce soir ? D\u00e9j\u00e0 l'\u00e9t\u00e9.\n\n"},
    {"cjk", "00:01:02,000 --> 00:01:04,500\n\u4f60\u4eca\u665a\u8981\u53bb\u54ea\u91cc\uff1f\n\n"},
};

// Builds each text on first use and returns a reference into static storage, which stays valid
// until the program exits. The argument must be an element of kSamples itself, not a copy, since
// its address gives the column.
const std::string &text(const sample &s, size_t size) {
  static std::string cache[2][sizeof kSamples / sizeof kSamples[0]];
  // Sizes up to 1 MiB share row 0 and larger ones row 1: 65536 picks row 0, 16777216 row 1. A
  // second size in the same row would get the text already built for the first.
  std::string &t = cache[size > (1u << 20)][&s - kSamples];
  if (t.empty()) {
    while (t.size() < size) t += s.lines;
  }
  return t;
}

const unsigned char *bytes(const std::string &t) { return reinterpret_cast<const unsigned char *>(t.data()); }

void run_memcpy(benchmark::State &state, const std::string &t) {
  std::vector<char> copy(t.size());
  for (auto _ : state) {
    memcpy(copy.data(), t.data(), t.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}

void run_check(benchmark::State &state, const std::string &t, const sub_utf8_validator &v) {
  for (auto _ : state) benchmark::DoNotOptimize(v.valid(bytes(t), t.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}

void run_copy_check(benchmark::State &state, const std::string &t, const sub_utf8_validator &v) {
  // Allocated once, outside the timed loop, so that only the check and the copy are measured.
  std::vector<unsigned char> copy(t.size());
  bool nul_free = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v.copy_valid(copy.data(), bytes(t), t.size(), &nul_free));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}

void run_count(benchmark::State &state, const std::string &t) {
  // The result goes through DoNotOptimize because nothing else uses it, and the compiler could
  // otherwise drop the work.
  for (auto _ : state) benchmark::DoNotOptimize(sub_utf8_count_invalid(bytes(t), t.size(), 7));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}

}  // namespace

int main(int argc, char **argv) {
  size_t count = 0;
  const sub_utf8_validator *validators = sub_utf8_validators(&count);
  for (size_t size : {size_t{64} << 10, size_t{16} << 20}) {
    std::string suffix = size < (1u << 20) ? "/64KB" : "/16MB";
    for (const sample &s : kSamples) {
      const std::string &t = text(s, size);
      std::string input = std::string(s.name) + suffix;
      // Registration only stores the lambda, which runs later from RunSpecifiedBenchmarks.
      // Capturing t by reference works because it names a string in the static cache; input and
      // suffix are gone by then and must not be captured that way.
      benchmark::RegisterBenchmark(("memcpy/" + input).c_str(), [&t](benchmark::State &st) { run_memcpy(st, t); });
      for (size_t i = 0; i < count; i++) {
        const sub_utf8_validator &v = validators[i];
        benchmark::RegisterBenchmark((std::string("valid_") + v.name + "/" + input).c_str(),
                                     [&t, &v](benchmark::State &st) { run_check(st, t, v); });
        benchmark::RegisterBenchmark((std::string("copy_valid_") + v.name + "/" + input).c_str(),
                                     [&t, &v](benchmark::State &st) { run_copy_check(st, t, v); });
      }
      benchmark::RegisterBenchmark(("count_invalid/" + input).c_str(),
                                   [&t](benchmark::State &st) { run_count(st, t); });
    }
  }
  // Comes before the run so that command-line flags, such as a name filter, apply to the
  // benchmarks registered above.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
