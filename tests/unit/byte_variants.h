// Variants of a text for checking a fixed-position fast path against the
// rule written out plainly: every prefix of it, and it with each byte
// replaced in turn by each of a set of bytes.
#pragma once

#include <string>
#include <string_view>

namespace subtest {

// The bytes that try every branch of a digit, separator or high-bit check.
inline constexpr std::string_view kReplacementBytes{"a09/:;,. \t\x80\xb0\xff\0", 14};

// Calls check(variant) with every prefix of base (a view of its bytes, so
// that the byte after it is not read) and with every one-byte replacement.
template <class Check>
void for_each_variant(const std::string &base, Check check) {
  for (size_t len = 0; len <= base.size(); len++) check(std::string_view(base.data(), len));
  for (size_t at = 0; at < base.size(); at++) {
    for (char r : kReplacementBytes) {
      std::string variant = base;
      variant[at] = r;
      check(std::string_view(variant));
    }
  }
}

}  // namespace subtest
