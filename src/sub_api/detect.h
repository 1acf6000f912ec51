// Format detection from a file's first bytes and, failing that, its name.
#pragma once

#include <cstddef>

#include "sub_api/registry.h"

constexpr size_t SUB_DETECT_LIMIT = 8192;

// Every format whose content rule matches the bytes, in rule order (the
// first is the verdict of sub_detect_format); returns how many were written
// to ids.
int sub_detect_candidates(const char *data, size_t len, int ids[SUB_FORMAT_COUNT]);

// The verdict of a file name's suffix alone (".srt", ".vtt", ...), or -1.
int ext_hint(const char *filename);
