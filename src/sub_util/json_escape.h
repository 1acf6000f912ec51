// The inside of a JSON string, as yyjson's writer makes it.
#pragma once

#include <cstddef>

// The inside of a JSON string for the n bytes at s, written at dst as
// yyjson writes it: '"', '\\' and the control characters escaped (the short
// forms where JSON has them, else \u00XX with upper-case hex digits), each
// maximal ill-formed UTF-8 subpart as U+FFFD (JSON text must be valid UTF-8),
// every other byte as it is. dst needs sub_json_escape_room(n) bytes, some of
// which it writes without keeping them. Up to readable bytes at s (n or more)
// may be read: with 15 more than n, the last bytes are read in place instead
// of copied first. Returns the end of what it wrote.
char *sub_json_escape(char *dst, const char *s, size_t n, size_t readable);
constexpr size_t sub_json_escape_room(size_t n) { return 6 * n + 32; }

// One way of escaping, with sub_json_escape's contract.
struct sub_json_escaper {
  const char *name;
  char *(*escape)(char *dst, const char *s, size_t n, size_t readable);
};

// The ways this build has and this processor runs, the portable one first
// and sub_json_escape's last, so that tests can hold each against the
// others. Sets *count.
const sub_json_escaper *sub_json_escapers(size_t *count);
