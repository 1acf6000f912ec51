// sub_parse end to end on generated inputs: throughput (bytes_per_second) and
// peak memory growth during one parse as a multiple of the input size
// (peak_x). The peak is measured in a fresh process running this program
// with --peak=NAME:BYTES, which makes the input, then reads the kernel's
// resident-set high-water mark around one parse: in the benchmark's own
// process, memory the allocator kept from earlier iterations would hide it.
#include <benchmark/benchmark.h>
#include <sub.h>
#include <unistd.h>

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

// Peak resident memory added by one parse of the input, in bytes; -1 when
// the kernel does not let the high-water mark be reset.
double peak_growth_here(const std::string &data, int format) {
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

const sub_bench_input *find_input(const std::string &name) {
  for (const sub_bench_input &input : inputs())
    if (name == input.name) return &input;
  return nullptr;
}

// The peak of one parse, measured by a fresh copy of this program.
double peak_growth(const sub_bench_input &input, size_t bytes) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = '\0';
  std::string command = std::string("'") + self + "' --peak=" + input.name + ":" + std::to_string(bytes);
  FILE *p = popen(command.c_str(), "r");
  if (!p) return -1;
  double peak = -1;
  if (fscanf(p, "%lf", &peak) != 1) peak = -1;
  pclose(p);
  return peak;
}

int run_peak_mode(const char *arg) {
  std::string spec = arg;
  size_t colon = spec.rfind(':');
  const sub_bench_input *input = colon == std::string::npos ? nullptr : find_input(spec.substr(0, colon));
  if (!input) return 2;
  std::string data = input->make(std::stoul(spec.substr(colon + 1)));
  printf("%.0f\n", peak_growth_here(data, input->format));
  return 0;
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
  state.counters["peak_x"] = peak_growth(input, bytes) / static_cast<double>(data.size());
}

}  // namespace

bool sub_bench_register(const sub_bench_input &input) {
  inputs().push_back(input);
  return true;
}

int main(int argc, char **argv) {
  if (argc == 2 && strncmp(argv[1], "--peak=", 7) == 0) return run_peak_mode(argv[1] + 7);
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
