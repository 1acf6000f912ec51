// sub_parse end to end on generated inputs: throughput (bytes_per_second) and
// peak memory growth during one parse as a multiple of the input size
// (peak_x, read from the kernel's resident-set high-water mark).
#include <benchmark/benchmark.h>
#include <sub.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_inputs.h"

namespace {

std::vector<sub_bench_input> &inputs() {
  static std::vector<sub_bench_input> list;
  return list;
}

const std::string &cached_input(const sub_bench_input &input, size_t bytes) {
  static std::map<std::pair<std::string, size_t>, std::string> cache;
  auto key = std::make_pair(std::string(input.name), bytes);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, input.make(bytes)).first;
  return it->second;
}

long status_kb(const char *field) {
  FILE *f = fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  size_t n = strlen(field);
  while (fgets(line, sizeof line, f))
    if (strncmp(line, field, n) == 0) kb = atol(line + n);
  fclose(f);
  return kb;
}

// Peak resident memory added by one parse, in bytes; -1 when the kernel does
// not let the high-water mark be reset.
double peak_growth(const std::string &data, int format) {
  sub_clear();
  FILE *f = fopen("/proc/self/clear_refs", "w");
  if (!f) return -1;
  fputs("5", f);
  fclose(f);
  long before = status_kb("VmRSS:");
  sub_parse(data.data(), data.size(), format, nullptr);
  long peak = status_kb("VmHWM:");
  sub_clear();
  return before < 0 || peak < 0 ? -1 : static_cast<double>(peak - before) * 1024.0;
}

void run_parse(benchmark::State &state, const sub_bench_input &input, size_t bytes) {
  const std::string &data = cached_input(input, bytes);
  int rc = SUB_OK;
  for (auto _ : state) {
    rc = sub_parse(data.data(), data.size(), input.format, nullptr);
    benchmark::DoNotOptimize(rc);
  }
  if (rc != SUB_OK) {
    state.SkipWithError(sub_last_error());
    return;
  }
  state.counters["cues"] = sub_cue_count();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["peak_x"] = peak_growth(data, input.format) / static_cast<double>(data.size());
}

}  // namespace

bool sub_bench_register(const sub_bench_input &input) {
  inputs().push_back(input);
  return true;
}

int main(int argc, char **argv) {
  constexpr size_t kMB = 1024 * 1024;
  for (const sub_bench_input &input : inputs()) {
    std::vector<size_t> sizes = {1 * kMB, 16 * kMB};
    if (input.large) sizes.push_back(64 * kMB);
    for (size_t bytes : sizes) {
      std::string name = std::string(input.name) + "/" + std::to_string(bytes / kMB) + "MB";
      benchmark::RegisterBenchmark(name.c_str(), [input, bytes](benchmark::State &s) { run_parse(s, input, bytes); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(bytes > 16 * kMB ? 2.0 : 0.5);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
