// sub_parse end to end on generated inputs, each beside memcpy of the same
// bytes timed in the same run.
//
// NAME/SIZE       parse, then every cue read through the accessors, as a
//                 host that shows the cues does. Counters: x_memcpy (time
//                 over memcpy's time on the same bytes), ns_per_mb, peak_x
//                 (peak memory growth during one parse over the input size).
// NAME_json/SIZE  parse, then the JSON document asked for.
//
// The peak is measured in a fresh process running this program with
// --peak=NAME:BYTES, which makes the input, then reads the kernel's
// resident-set high-water mark around one parse: in the benchmark's own
// process, memory the allocator kept from earlier iterations would hide it.
// --write=NAME:BYTES writes a generated input to standard output, and
// --inputs lists the inputs with their format ids, so that other programs
// (bench/peers) time the same files.
//
// After the runs, three tables: each format against its target ratio to
// memcpy, the cost per megabyte of every input from 1 to 64 MB, which must
// stay flat, and the conversions of bench_convert.cpp beside the parses.
#include <benchmark/benchmark.h>
#include <sub.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_convert.h"
#include "bench_inputs.h"
#include "bench_read.h"

namespace {

constexpr size_t kKB = 1024;
constexpr size_t kMB = 1024 * kKB;

std::vector<sub_bench_input> &inputs() {
  static std::vector<sub_bench_input> list;
  return list;
}

}  // namespace

const std::string &sub_bench_cached_input(const sub_bench_input &input, size_t bytes) {
  static std::map<std::pair<std::string, size_t>, std::string> cache;
  auto key = std::make_pair(std::string(input.name), bytes);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, input.make(bytes)).first;
  return it->second;
}

namespace {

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

// "NAME:BYTES" of --peak and --write.
const sub_bench_input *parse_input_arg(const char *arg, size_t *bytes) {
  std::string text = arg;
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return nullptr;
  *bytes = std::stoul(text.substr(colon + 1));
  return find_input(text.substr(0, colon));
}

int run_peak_mode(const char *arg) {
  size_t bytes = 0;
  const sub_bench_input *input = parse_input_arg(arg, &bytes);
  if (!input) return 2;
  std::string data = input->make(bytes);
  printf("%.0f\n", peak_growth_here(data, input->format));
  return 0;
}

int run_write_mode(const char *arg) {
  size_t bytes = 0;
  const sub_bench_input *input = parse_input_arg(arg, &bytes);
  if (!input) return 2;
  std::string data = input->make(bytes);
  return fwrite(data.data(), 1, data.size(), stdout) == data.size() ? 0 : 1;
}

int run_list_mode() {
  for (const sub_bench_input &input : inputs()) printf("%s %d\n", input.name, input.format);
  return 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The fastest of a few copies of the bytes into a buffer written before, so
// that the copy runs at the machine's speed rather than the kernel's.
double sub_bench_memcpy_seconds(const std::string &data) {
  static std::vector<char> target;
  if (target.size() < data.size()) target.assign(data.size(), 1);
  double best = 1e9;
  for (int i = 0; i < 7; i++) {
    auto start = std::chrono::steady_clock::now();
    memcpy(target.data(), data.data(), data.size());
    benchmark::ClobberMemory();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

namespace {

enum class run_mode { read, json };

struct measured {
  double x_memcpy = 0;
  double ns_per_mb = 0;
  double peak_x = -1;
};
// The last figures of each benchmark, by input, mode and size, for the
// tables printed after the runs.
std::map<std::string, std::map<size_t, measured>> &results() {
  static std::map<std::string, std::map<size_t, measured>> table;
  return table;
}

void run_parse(benchmark::State &state, const sub_bench_input &input, size_t bytes, run_mode mode) {
  const std::string &data = sub_bench_cached_input(input, bytes);
  double copy = sub_bench_memcpy_seconds(data);
  int rc = SUB_OK;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    rc = sub_parse(data.data(), data.size(), input.format, nullptr);
    if (mode == run_mode::read)
      benchmark::DoNotOptimize(sub_bench_read_every_cue());
    else
      benchmark::DoNotOptimize(sub_result_json());
  }
  double per_call = seconds_since(start) / static_cast<double>(state.iterations());
  if (rc != SUB_OK) {
    state.SkipWithError(sub_last_error());
    return;
  }
  copy = std::min(copy, sub_bench_memcpy_seconds(data));
  measured m;
  m.x_memcpy = per_call / copy;
  m.ns_per_mb = per_call * 1e9 / (static_cast<double>(data.size()) / kMB);
  state.counters["cues"] = sub_cue_count();
  state.counters["x_memcpy"] = m.x_memcpy;
  state.counters["ns_per_mb"] = m.ns_per_mb;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  if (mode == run_mode::read && bytes >= 16 * kMB) {
    m.peak_x = peak_growth(input, bytes) / static_cast<double>(data.size());
    state.counters["peak_x"] = m.peak_x;
  }
  std::string key = std::string(input.name) + (mode == run_mode::json ? "_json" : "");
  results()[key][bytes] = m;
}

std::string size_name(size_t bytes) {
  return bytes < kMB ? std::to_string(bytes / kKB) + "KB" : std::to_string(bytes / kMB) + "MB";
}

void register_input(const sub_bench_input &input) {
  std::vector<size_t> sizes = {100 * kKB, 1 * kMB, 16 * kMB, 64 * kMB};
  for (size_t bytes : sizes) {
    std::string name = std::string(input.name) + "/" + size_name(bytes);
    benchmark::RegisterBenchmark(name.c_str(),
                                 [input, bytes](benchmark::State &s) { run_parse(s, input, bytes, run_mode::read); })
        ->Unit(bytes < kMB ? benchmark::kMicrosecond : benchmark::kMillisecond)
        ->MinTime(bytes > 16 * kMB ? 2.0 : 0.5);
  }
  std::string json = std::string(input.name) + "_json/16MB";
  benchmark::RegisterBenchmark(json.c_str(),
                               [input](benchmark::State &s) { run_parse(s, input, 16 * kMB, run_mode::json); })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.5);
}

// The most parse plus reading every cue may cost, in multiples of memcpy's
// time on the same 16 MB; parse plus the document may cost 5 more.
struct format_target {
  const char *input;
  double x_memcpy;
};
constexpr format_target kTargets[] = {
    {"srt", 15},   {"vtt", 15},  {"ass", 17},      {"microdvd", 17}, {"subviewer", 17}, {"ttml", 17},
    {"ytxml", 20}, {"sami", 20}, {"bilibili", 20}, {"acfun", 20},    {"lrc", 24},
};
constexpr double kJsonExtra = 5;
constexpr double kSmallSrtMicroseconds = 100;
constexpr double kPeakTarget = 3;

const measured *result(const std::string &key, size_t bytes) {
  auto it = results().find(key);
  if (it == results().end()) return nullptr;
  auto at = it->second.find(bytes);
  return at == it->second.end() ? nullptr : &at->second;
}

const char *verdict(bool met) { return met ? "met" : "NOT MET"; }

void print_targets() {
  printf("\nTargets on 16 MB (x memcpy, same run):\n");
  printf("%-10s %8s %8s %8s %8s %8s %8s  %s\n", "format", "read", "target", "json", "target", "peak_x", "target",
         "verdict");
  for (const format_target &t : kTargets) {
    const measured *read = result(t.input, 16 * kMB);
    const measured *json = result(std::string(t.input) + "_json", 16 * kMB);
    if (!read || !json) continue;
    bool met = read->x_memcpy <= t.x_memcpy && json->x_memcpy <= t.x_memcpy + kJsonExtra && read->peak_x >= 0 &&
               read->peak_x <= kPeakTarget;
    printf("%-10s %8.1f %8.0f %8.1f %8.0f %8.2f %8.0f  %s\n", t.input, read->x_memcpy, t.x_memcpy, json->x_memcpy,
           t.x_memcpy + kJsonExtra, read->peak_x, kPeakTarget, verdict(met));
  }
  if (const measured *small = result("srt", 100 * kKB)) {
    double us = small->ns_per_mb * (100.0 * kKB / kMB) / 1000.0;
    printf("srt 100 KB, warm: %.1f us per call (target %.0f): %s\n", us, kSmallSrtMicroseconds,
           verdict(us < kSmallSrtMicroseconds));
  }
}

// Flat means the cost per megabyte at 16 and 64 MB stays within a small
// factor of the cost at 1 MB; a quadratic step would multiply it by 16.
// An input read near memory speed (a few times memcpy) pays for the memory
// hierarchy as memcpy does: 1 MB stays in the caches, 64 MB does not and
// comes in fresh pages. Its cost is then also judged over memcpy's time on
// the same bytes in the same run, which that growth leaves alone while a
// step above linear still multiplies it.
void print_flatness() {
  constexpr double kFlatFactor = 2.0;
  printf("\nCost per MB (ms) at 1, 16, 64 MB, and its spread alone and over memcpy's:\n");
  printf("%-28s %8s %8s %8s %8s %8s  %s\n", "input", "1MB", "16MB", "64MB", "max/min", "x_memcpy", "verdict");
  for (const auto &[name, sizes] : results()) {
    const measured *one = result(name, 1 * kMB), *sixteen = result(name, 16 * kMB), *large = result(name, 64 * kMB);
    if (!one || !sixteen || !large) continue;
    auto spread = [&](double measured::*field) {
      double lo = std::min({one->*field, sixteen->*field, large->*field});
      double hi = std::max({one->*field, sixteen->*field, large->*field});
      return hi / lo;
    };
    double alone = spread(&measured::ns_per_mb), over_memcpy = spread(&measured::x_memcpy);
    bool flat = alone <= kFlatFactor || over_memcpy <= kFlatFactor;
    printf("%-28s %8.2f %8.2f %8.2f %8.2f %8.2f  %s\n", name.c_str(), one->ns_per_mb / 1e6, sixteen->ns_per_mb / 1e6,
           large->ns_per_mb / 1e6, alone, over_memcpy, flat ? "flat" : "NOT FLAT");
  }
}

}  // namespace

bool sub_bench_register(const sub_bench_input &input) {
  inputs().push_back(input);
  return true;
}

int main(int argc, char **argv) {
  if (argc == 2 && strncmp(argv[1], "--peak=", 7) == 0) return run_peak_mode(argv[1] + 7);
  if (argc == 2 && strncmp(argv[1], "--write=", 8) == 0) return run_write_mode(argv[1] + 8);
  if (argc == 2 && strcmp(argv[1], "--inputs") == 0) return run_list_mode();
  for (const sub_bench_input &input : inputs()) register_input(input);
  sub_bench_register_conversions(inputs());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_targets();
  print_flatness();
  sub_bench_print_conversions();
  return 0;
}
