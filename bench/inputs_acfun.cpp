// AcFun inputs: the usual array of arrays of danmaku objects, and, for
// comparison, yyjson's own reading of the same file: the parser is measured
// against the speed of the JSON reader it is built on.
#include <benchmark/benchmark.h>
#include <sub.h>
#include <yyjson.h>

#include <cstdio>

#include "bench_inputs.h"

namespace {

std::string make_acfun(size_t bytes) {
  static const unsigned kColours[] = {16777215, 16777215, 16711680, 65280, 255, 16776960};
  sub_bench_rng rng;
  std::string out = "[[";
  out.reserve(bytes + 256);
  for (unsigned id = 0; out.size() < bytes; id++) {
    if (id % 1000 == 999)
      out += "],[";
    else if (id)
      out += ",";
    char c[128];
    snprintf(c, sizeof c, "%u.%03u,%u,%u,25,user%u,%u", rng.next(1400), rng.next(1000), kColours[rng.next(6)],
             rng.next(5) == 0 ? 5u : 1u, rng.next(100000), 1364468342 + id);
    out += "{\"c\":\"";
    out += c;
    out += "\",\"m\":\"";
    out += sub_bench_words(rng, 1, 6);
    if (rng.next(10) == 0) out += " \\\"quoted\\\"";
    out += "\"}";
  }
  return out + "]]";
}

void yyjson_read_acfun(benchmark::State &state) {
  static std::string data[2];
  std::string &text = data[state.range(0) > 1 ? 1 : 0];
  if (text.empty()) text = make_acfun(static_cast<size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    yyjson_doc *doc = yyjson_read_opts(text.data(), text.size(), 0, nullptr, nullptr);
    benchmark::DoNotOptimize(doc);
    yyjson_doc_free(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

SUB_BENCH_INPUT("acfun", SUB_FORMAT_AUTO, make_acfun);
// Named by the host, the document is read in place: no copy of the text.
SUB_BENCH_INPUT("acfun_named", SUB_FORMAT_ACFUN, make_acfun);
BENCHMARK(yyjson_read_acfun)
    ->Name("acfun_yyjson_read_only")
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
