// Conversion timings (bench_convert.cpp), run by the benchmark beside the
// parses: writing each target from a parsed document.
#pragma once

#include <string>
#include <vector>

#include "bench_inputs.h"

// The generated input of that size, made once per run.
const std::string &sub_bench_cached_input(const sub_bench_input &input, size_t bytes);
// The fastest of a few memcpy runs over the bytes, in seconds.
double sub_bench_memcpy_seconds(const std::string &data);

void sub_bench_register_conversions(const std::vector<sub_bench_input> &inputs);
// The table of conversions against parsing, printed after the runs.
void sub_bench_print_conversions();
