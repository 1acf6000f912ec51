// SAMI inputs: an ordinary file; one whose syncs all use the Encrypted
// spelling, where searching again from each sync for the plain spelling
// would cost time quadratic in the size; and one caption made of removable
// tags that re-form when their neighbours go, where removing them one at a
// time would too.
#include <sub.h>

#include "bench_inputs.h"

namespace {

const char kHead[] =
    "<SAMI>\n<HEAD><TITLE>bench</TITLE><STYLE TYPE=\"text/css\"><!--\n"
    "P { font-family: Arial; }\n.ENCC { Name: English; lang: en-US; SAMIType: CC; }\n--></STYLE></HEAD>\n<BODY>\n";

std::string make_sami(size_t bytes) {
  sub_bench_rng rng;
  std::string out = kHead;
  out.reserve(bytes + 256);
  for (unsigned t = 1000; out.size() < bytes; t += 3000) {
    out += "<SYNC Start=" + std::to_string(t) + "><P Class=ENCC>" + sub_bench_words(rng, 3, 9);
    if (rng.next(2)) out += "<br>" + sub_bench_words(rng, 2, 7);
    out += "\n<SYNC Start=" + std::to_string(t + 2500) + "><P Class=ENCC>&nbsp;\n";
  }
  return out + "</BODY>\n</SAMI>\n";
}

std::string make_sami_encrypted(size_t bytes) {
  sub_bench_rng rng;
  std::string out = kHead;
  out.reserve(bytes + 256);
  for (unsigned t = 1000; out.size() < bytes; t += 3000)
    out +=
        "<SYNC Encrypted=\"true\" Start=" + std::to_string(t) + "><P Class=ENCC>" + sub_bench_words(rng, 3, 9) + "\n";
  return out + "</BODY>\n</SAMI>\n";
}

// "</</</p>p>p>" and "<di<div>v>": every removal joins a new tag.
std::string make_sami_tag_soup(size_t bytes) {
  std::string out = "<SAMI><BODY><SYNC Start=1000><P>x";
  out.reserve(bytes + 64);
  while (out.size() < bytes) {
    std::string nest;
    for (int i = 0; i < 64; i++) nest = "</" + nest + "p>";
    out += nest + "a<di<di<div>v>v>b";
  }
  return out + "\n</BODY></SAMI>\n";
}

}  // namespace

SUB_BENCH_INPUT("sami", SUB_FORMAT_SAMI, make_sami);
SUB_BENCH_INPUT("sami_encrypted_only", SUB_FORMAT_SAMI, make_sami_encrypted);
SUB_BENCH_INPUT("sami_tag_soup", SUB_FORMAT_SAMI, make_sami_tag_soup);
