// Converting parsed documents (libsubdoc.so), beside parsing the same bytes
// and memcpy of them in the same run.
//
// parse_doc/NAME/16MB      sub_doc_parse of the input, then sub_doc_free.
// convert/NAME/TARGET/16MB sub_doc_convert of the document parsed once
//                          before the run, then sub_convert_free.
//
// Both report x_memcpy (time over memcpy's time on the input's bytes); the
// table after the runs sets each conversion beside the parse of its input,
// their ratio taken from the times themselves (each x_memcpy has a memcpy
// of its own): writing SRT from a parsed SRT file must not take longer than
// the parse.
#include "bench_convert.h"

#include <benchmark/benchmark.h>
#include <sub_convert.h>
#include <sub_doc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// The benchmark names and the printed table spell 16 MB out as literal text, so a change here has
// to be made there too.
constexpr size_t kBytes = 16 * 1024 * 1024;

struct conversion_source {
  const char *input;
  std::vector<int> targets;
};
// Each input must equal the name of a registered input; a row without a match registers nothing.
const conversion_source kSources[] = {
    {"srt", {SUB_CONVERT_SRT, SUB_CONVERT_VTT, SUB_CONVERT_ASS, SUB_CONVERT_LRC, SUB_CONVERT_JSON, SUB_CONVERT_TEXT}},
    {"ass", {SUB_CONVERT_SRT, SUB_CONVERT_ASS}},
    {"vtt", {SUB_CONVERT_SRT}},
    {"bilibili", {SUB_CONVERT_ASS}},
};
// Indexed directly by the SUB_CONVERT_ value with no bounds check, so the order must follow those
// constants and a new target needs its name added here.
constexpr const char *kTargetNames[] = {"srt", "vtt", "ass", "lrc", "json", "text"};

struct timing {
  double ms = 0;
  double x_memcpy = 0;
  double output_mb = 0;
};
// x memcpy by input, then by "parse" or a target's name.
std::map<std::string, std::map<std::string, timing>> &timings() {
  // Filled by report during the runs and read by the table afterwards; the map keeps rows sorted
  // by name, not in run order.
  static std::map<std::string, std::map<std::string, timing>> table;
  return table;
}

double seconds_per_iteration(std::chrono::steady_clock::time_point start, const benchmark::State &state) {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds / static_cast<double>(state.iterations());
}

void report(benchmark::State &state, const std::string &data, double copy, double per_call, const char *input,
            const char *what, size_t output) {
  // memcpy is timed before and after the loop and the faster figure is kept, so one disturbed
  // sample does not flatter the ratio: copies of 5 ms and 4 ms with a call of 60 ms give 60 / 4 =
  // 15.
  copy = std::min(copy, sub_bench_memcpy_seconds(data));
  timing t{per_call * 1e3, per_call / copy, static_cast<double>(output) / (1024.0 * 1024.0)};
  state.counters["x_memcpy"] = t.x_memcpy;
  // Counts input bytes for conversions too, so throughput stays comparable between targets whose
  // outputs differ in size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  // The library may call a benchmark several times while it settles on an iteration count; each
  // call overwrites the entry, leaving the last one.
  timings()[input][what] = t;
}

void run_parse(benchmark::State &state, const sub_bench_input &input) {
  const std::string &data = sub_bench_cached_input(input, kBytes);
  double copy = sub_bench_memcpy_seconds(data);
  int status = SUB_OK;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    sub_doc *doc = sub_doc_parse(data.data(), data.size(), input.format, nullptr, 0);
    // The status has to be read before the document is freed. Keeping only the last one suffices
    // because every iteration parses the same bytes.
    status = sub_doc_status(doc);
    benchmark::DoNotOptimize(sub_doc_cue_count(doc));
    sub_doc_free(doc);
  }
  double per_call = seconds_per_iteration(start, state);
  if (status != SUB_OK) return state.SkipWithError("the input does not parse");
  report(state, data, copy, per_call, input.name, "parse", 0);
}

// One document is parsed outside the timed loop and reused by every iteration, so the time covers
// writing the output and freeing it, not parsing.
void run_convert(benchmark::State &state, const sub_bench_input &input, int target) {
  const std::string &data = sub_bench_cached_input(input, kBytes);
  sub_doc *doc = sub_doc_parse(data.data(), data.size(), input.format, nullptr, 0);
  if (sub_doc_status(doc) != SUB_OK) {
    sub_doc_free(doc);
    return state.SkipWithError("the input does not parse");
  }
  double copy = sub_bench_memcpy_seconds(data);
  size_t len = 0;
  bool failed = false;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    char *text = sub_doc_convert(doc, target, nullptr, &len, nullptr);
    // Accumulated rather than overwritten, so a single failed call discards the whole timing.
    failed |= text == nullptr;
    benchmark::DoNotOptimize(text);
    sub_convert_free(text);
  }
  double per_call = seconds_per_iteration(start, state);
  // Freed before the failure check so that both ways out release it.
  sub_doc_free(doc);
  if (failed) return state.SkipWithError("the conversion failed");
  state.counters["out_mb"] = static_cast<double>(len) / (1024.0 * 1024.0);
  report(state, data, copy, per_call, input.name, kTargetNames[target], len);
}

}  // namespace

// The callbacks keep pointers into inputs and run after this function returns, so the vector must
// outlive the runs and must not grow in between. If two inputs share a name, the later one is
// used.
void sub_bench_register_conversions(const std::vector<sub_bench_input> &inputs) {
  for (const conversion_source &source : kSources) {
    const sub_bench_input *input = nullptr;
    for (const sub_bench_input &i : inputs)
      if (strcmp(i.name, source.input) == 0) input = &i;
    if (!input) continue;
    std::string parse = std::string("parse_doc/") + input->name + "/16MB";
    benchmark::RegisterBenchmark(parse.c_str(), [input](benchmark::State &s) { run_parse(s, *input); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    for (int target : source.targets) {
      std::string name = std::string("convert/") + input->name + "/" + kTargetNames[target] + "/16MB";
      benchmark::RegisterBenchmark(name.c_str(),
                                   [input, target](benchmark::State &s) { run_convert(s, *input, target); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5);
    }
  }
}

void sub_bench_print_conversions() {
  if (timings().empty()) return;
  printf("\nConversions of parsed 16 MB documents (ms, and x memcpy of the input; write/parse from the ms):\n");
  printf("%-10s %-6s %8s %8s %8s %8s %11s %8s\n", "input", "target", "parse ms", "x", "write ms", "x", "write/parse",
         "out MB");
  for (const auto &[input, row] : timings()) {
    // A benchmark filter or a failed parse can leave an input without its parse time; its
    // conversions are then left out, since there is nothing to divide by. A write of 15 ms beside
    // a parse of 20 ms prints 0.75.
    auto parse = row.find("parse");
    if (parse == row.end()) continue;
    for (const auto &[what, t] : row) {
      if (what == "parse") continue;
      printf("%-10s %-6s %8.1f %8.1f %8.1f %8.1f %11.2f %8.1f\n", input.c_str(), what.c_str(), parse->second.ms,
             parse->second.x_memcpy, t.ms, t.x_memcpy, t.ms / parse->second.ms, t.output_mb);
    }
  }
  auto srt = timings().find("srt");
  // Both entries are checked first because operator[] would insert a zero timing for a missing
  // one, and a missing conversion would then count as met.
  if (srt != timings().end() && srt->second.count("parse") && srt->second.count("srt")) {
    bool met = srt->second["srt"].ms <= srt->second["parse"].ms;
    printf("writing SRT from a parsed 16 MB SRT file at least as fast as parsing it: %s\n", met ? "met" : "NOT MET");
  }
}
