// Bilibili inputs: a danmaku file as the site writes it, with the usual
// eight-field p attributes, a mix of modes and colours, some references.
#include <sub.h>

#include <cstdio>

#include "bench_inputs.h"

namespace {

std::string make_bilibili(size_t bytes) {
  static const unsigned kModes[] = {1, 1, 1, 1, 4, 5};
  static const unsigned kColours[] = {16777215, 16777215, 16711680, 65280, 255, 16776960, 16746496};
  sub_bench_rng rng;
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><i><chatserver>chat.bilibili.com</chatserver>"
      "<chatid>1234567</chatid><mission>0</mission><maxlimit>8000</maxlimit><state>0</state>"
      "<real_name>0</real_name><source>k-v</source>\n";
  out.reserve(bytes + 256);
  for (unsigned id = 0; out.size() < bytes; id++) {
    char p[128];
    snprintf(p, sizeof p, "%u.%05u,%u,25,%u,%u,0,%08x,%u", rng.next(1400), rng.next(100000), kModes[rng.next(6)],
             kColours[rng.next(7)], 1422201084 + id, rng.next(0x7fffffff), 757076900 + id);
    out += "<d p=\"";
    out += p;
    out += "\">";
    out += sub_bench_words(rng, 1, 6);
    if (rng.next(10) == 0) out += " &amp; more";
    out += "</d>\n";
  }
  return out + "</i>\n";
}

}  // namespace

SUB_BENCH_INPUT("bilibili", SUB_FORMAT_AUTO, make_bilibili);
