// Conversion to UTF-8 by the built-in converter and by the platform's iconv
// (glibc's here), each on the same 4 MB of subtitle-like text in one
// encoding, in the same run: bytes_per_second is input bytes. The inputs are
// made from UTF-8 lines by iconv itself.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdlib>
#include <string>

#include "sub_charset/charset.h"

namespace {

struct sample {
  const char *encoding;
  const char *lines;  // UTF-8, converted once to the encoding
};

const sample kSamples[] = {
    {"CP1252",
     "Voil\u00e0, c'est d\u00e9j\u00e0 l'\u00e9t\u00e9 \u00e0 Paris.\nO\u00f9 \u00eates-vous ? \u00ab Na\u00efve "
     "\u00bb fa\u00e7ade, 5 \u20ac.\n"},
    {"CP1251",
     "\u041f\u0440\u0438\u0432\u0435\u0442, \u043a\u0430\u043a \u0434\u0435\u043b\u0430?\n\u042d\u0442\u043e "
     "\u0441\u0443\u0431\u0442\u0438\u0442\u0440\u044b \u043d\u0430 \u0440\u0443\u0441\u0441\u043a\u043e\u043c.\n"},
    {"UTF-16LE", "00:00:01,000 --> 00:00:02,500\nVoil\u00e0 the subtitles, \u4f60\u597d.\n"},
    {"UTF-16BE", "00:00:01,000 --> 00:00:02,500\nVoil\u00e0 the subtitles, \u4f60\u597d.\n"},
    {"GBK",
     "\u4f60\u597d\uff0c\u8fd9\u662f\u4e2d\u6587\u5b57\u5e55\u7684\u6d4b\u8bd5\u3002\n00:01:02,000 --> 00:01:04,000\n"},
    {"GB18030",
     "\u4f60\u597d\uff0c\u8fd9\u662f\u4e2d\u6587\u5b57\u5e55\u3002\u00a5 \u20ac\n00:01:02,000 --> 00:01:04,000\n"},
    {"BIG5", "\u9019\u662f\u7e41\u9ad4\u4e2d\u6587\u5b57\u5e55\u3002\n00:01:02,000 --> 00:01:04,000\n"},
    {"SJIS",
     "\u3053\u308c\u306f\u65e5\u672c\u8a9e\u306e\u5b57\u5e55\u3067\u3059\u3002\n00:01:02,000 --> 00:01:04,000\n"},
    {"EUC-JP",
     "\u3053\u308c\u306f\u65e5\u672c\u8a9e\u306e\u5b57\u5e55\u3067\u3059\u3002\n00:01:02,000 --> 00:01:04,000\n"},
    {"EUC-KR",
     "\uc774\uac83\uc740 \ud55c\uad6d\uc5b4 \uc790\ub9c9\uc785\ub2c8\ub2e4.\n00:01:02,000 --> 00:01:04,000\n"},
};

// Least size of the UTF-8 text before encoding. The timed input differs: Cyrillic letters shrink
// from two bytes to one in CP1251, while ASCII doubles in UTF-16.
constexpr size_t kInputBytes = 4 << 20;

std::string encoded(const sample &s) {
  std::string utf8;
  while (utf8.size() < kInputBytes) utf8 += s.lines;
  iconv_t cd = iconv_open(s.encoding, "UTF-8");
  // Four output bytes for each UTF-8 byte leave ample room, so one iconv call can convert
  // everything.
  std::string out(utf8.size() * 4, '\0');
  char *in = utf8.data(), *dst = out.data();
  size_t in_left = utf8.size(), room = out.size();
  iconv(cd, &in, &in_left, &dst, &room);
  iconv_close(cd);
  // iconv lowers room by what it writes, so the difference is the encoded length.
  out.resize(out.size() - room);
  return out;
}

void convert(benchmark::State &state, const sample &s, bool builtin) {
  static std::string cache[sizeof kSamples / sizeof kSamples[0]];
  // The index is the sample's position in kSamples, so s must refer to an element of that array,
  // not a copy. Both converters share the entry and thus read identical bytes.
  std::string &input = cache[&s - kSamples];
  if (input.empty()) input = encoded(s);
  sub_charset charset;
  // The built-in lookup happens once, outside the timing, whereas iconv_convert receives the name
  // on every call. charset is read only on the built-in path, where this lookup has set it.
  if (builtin && !sub_charset_find(s.encoding, &charset)) {
    state.SkipWithError("not built in");
    return;
  }
  for (auto _ : state) {
    // Reset for each iteration, so free gets either this call's buffer or null, which it ignores.
    char *out = nullptr;
    size_t len = 0;
    int rc = builtin ? sub_charset_convert(charset, input.data(), input.size(), &out, &len, SUB_ICONV_REPLACE, nullptr)
                     : iconv_convert(s.encoding, input.data(), input.size(), &out, &len, SUB_ICONV_REPLACE, nullptr);
    benchmark::DoNotOptimize(rc);
    free(out);
  }
  // Counts encoded bytes, not the UTF-8 produced.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

}  // namespace

int main(int argc, char **argv) {
  // Registers the two converters of an encoding one after the other, so their results appear side
  // by side.
  for (const sample &s : kSamples)
    for (bool builtin : {true, false}) {
      std::string name = std::string(builtin ? "builtin/" : "iconv/") + s.encoding;
      // s is captured by reference to the static array element, which outlives the loop; builtin
      // is a loop variable and must be captured by value.
      benchmark::RegisterBenchmark(name.c_str(), [&s, builtin](benchmark::State &st) { convert(st, s, builtin); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
