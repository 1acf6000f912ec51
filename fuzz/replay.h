// The fuzz targets replayed without libFuzzer (replay.cpp): the format of the
// sub_parse target is then chosen when the replay starts, not when compiling.
#pragma once

extern int fuzz_replay_format;
#define FUZZ_FORMAT fuzz_replay_format
