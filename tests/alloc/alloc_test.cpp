// Allocation failures: for each format, one parse of a realistic file is run
// once to count its allocator calls, then again with call n failing, for
// every n (and with every call from n on failing). Each run must end in an
// outcome the library documents, leave a readable, consistent state, and
// leave nothing allocated after sub_clear().
#include <gtest/gtest.h>
#include <iconv.h>
#include <sub.h>

#include <cstring>
#include <string>
#include <vector>

#include "alloc_shim.h"
#include "format_samples.h"
#include "fuzz_check.h"
#include "sub_api/registry.h"

using namespace samples;

namespace {

struct alloc_case {
  const char *name;
  int format;
  const char *encoding;
  std::string text;
};

std::string utf16le(const std::string &ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

const alloc_case kCases[] = {
    {"srt", SUB_FORMAT_SRT, nullptr, kSrt},
    {"srt_auto", SUB_FORMAT_AUTO, nullptr, kSrt},
    {"srt_cp1252_detected", SUB_FORMAT_AUTO, nullptr, kSrtCp1252},
    {"srt_cp1252_named", SUB_FORMAT_SRT, "cp1252", kSrtCp1252},
    {"srt_utf16_named", SUB_FORMAT_SRT, "utf-16le", utf16le(kSrt)},
    {"vtt", SUB_FORMAT_VTT, nullptr, kVtt},
    {"ass", SUB_FORMAT_ASS, nullptr, kAss},
    {"ass_auto", SUB_FORMAT_AUTO, nullptr, kAss},
    {"microdvd", SUB_FORMAT_MICRODVD, nullptr, kMicrodvd},
    {"subviewer", SUB_FORMAT_SUBVIEWER, nullptr, kSubviewer},
    {"subviewer_as_microdvd", SUB_FORMAT_MICRODVD, nullptr, kSubviewer},
    {"ttml", SUB_FORMAT_TTML, nullptr, kTtml},
    {"ytxml", SUB_FORMAT_YTXML, nullptr, kYtxml},
    {"lrc", SUB_FORMAT_LRC, nullptr, kLrc},
    {"sami", SUB_FORMAT_SAMI, nullptr, kSami},
    {"bilibili", SUB_FORMAT_BILIBILI, nullptr, kBilibili},
    {"bilibili_as_ytxml", SUB_FORMAT_YTXML, nullptr, kBilibili},
    {"acfun", SUB_FORMAT_ACFUN, nullptr, kAcfun},
    {"acfun_auto", SUB_FORMAT_AUTO, nullptr, kAcfun},
};

int parse(const alloc_case &c) { return sub_parse(c.text.data(), c.text.size(), c.format, c.encoding); }

// The messages a parse of this case may end with when it finds no cue.
bool known_failure_message(const alloc_case &c, const char *error) {
  if (!strcmp(error, "all parsers failed")) return true;
  for (int id = 0; id < SUB_FORMAT_COUNT; id++) {
    if (c.format != SUB_FORMAT_AUTO && id != c.format &&
        !(c.format == SUB_FORMAT_MICRODVD && id == SUB_FORMAT_SUBVIEWER) &&
        !(c.format == SUB_FORMAT_YTXML && id == SUB_FORMAT_BILIBILI))
      continue;
    for (const char *m : sub_format_find(id)->messages)
      if (m && !strcmp(m, error)) return true;
  }
  return false;
}

// The state after a parse that ran short of memory: one of the documented
// outcomes, and every accessor and the document consistent with each other.
void expect_documented_outcome(const alloc_case &c, int rc, int full_cues) {
  fuzzcheck::check_error_text();
  const char *error = sub_last_error();
  int cues = sub_cue_count();
  ASSERT_GE(sub_warning_count(), 0);
  ASSERT_LE(sub_warning_count(), 64);
  switch (rc) {
    case SUB_OK:
      EXPECT_GE(sub_detected_format(), 0);
      EXPECT_EQ(cues, full_cues) << "a success with part of the file";
      for (int i = 0; i < cues; i++)
        for (int k = 0; k < sub_cue_line_count(i); k++) {
          ASSERT_NE(sub_cue_line(i, k), nullptr) << i << "/" << k;
        }
      if (strcmp(sub_result_json(), "{}") != 0) fuzzcheck::check_document(cues);
      break;
    case SUB_ERR_NOMEM:
      EXPECT_STREQ(error, "") << "out of memory carries no message";
      EXPECT_EQ(cues, 0);
      EXPECT_STREQ(sub_result_json(), "{}");
      break;
    case SUB_ERR_NO_CUES:
      EXPECT_TRUE(known_failure_message(c, error)) << "message: " << error;
      EXPECT_EQ(cues, 0);
      EXPECT_STREQ(sub_result_json(), "{}");
      break;
    default: ADD_FAILURE() << "return code " << rc << " (message \"" << error << "\")";
  }
}

// The C library loads a converter on its first use and keeps it for the
// life of the process; loading every converter the decoder may fall back on
// before any count keeps that cache out of the live blocks.
void load_converters() {
  for (const char *from : {"CP1252", "ISO-8859-1", "UTF-16LE", "UTF-16BE", "UTF-16", "CP1251", "GBK", "SHIFT_JIS"}) {
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
}

class AllocFailure : public ::testing::TestWithParam<alloc_case> {
 protected:
  static void SetUpTestSuite() { load_converters(); }

  // The allocator calls of one complete parse, after a first parse that lets
  // the C library load and cache its converters.
  size_t count_calls(int &cues) {
    const alloc_case &c = GetParam();
    parse(c);
    sub_clear();
    alloc_shim::arm();
    int rc = parse(c);
    alloc_shim::disarm();
    cues = sub_cue_count();
    EXPECT_EQ(rc, SUB_OK) << sub_last_error();
    EXPECT_GT(cues, 0);
    sub_clear();
    EXPECT_EQ(alloc_shim::live_blocks(), 0u) << "a complete parse leaves memory after sub_clear";
    return alloc_shim::calls();
  }

  void run_failing(alloc_shim::failure mode) {
    int full_cues = 0;
    size_t total = count_calls(full_cues);
    ASSERT_GT(total, 0u);
    for (size_t n = 1; n <= total; n++) {
      SCOPED_TRACE("allocator call " + std::to_string(n) + " of " + std::to_string(total));
      alloc_shim::arm(mode, n);
      int rc = parse(GetParam());
      alloc_shim::disarm();
      EXPECT_GE(alloc_shim::failed(), 1u);
      expect_documented_outcome(GetParam(), rc, full_cues);
      sub_clear();
      EXPECT_EQ(alloc_shim::live_blocks(), 0u) << "leak after sub_clear";
      if (HasFailure()) return;
    }
  }
};

TEST_P(AllocFailure, EachAllocationFailingOnce) { run_failing(alloc_shim::failure::nth); }

TEST_P(AllocFailure, EveryAllocationFailingFromOneOn) { run_failing(alloc_shim::failure::from_nth); }

INSTANTIATE_TEST_SUITE_P(Formats, AllocFailure, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A format added to the registry needs a case here.
TEST(AllocCases, EveryFormatHasOne) {
  for (int id = 0; id < SUB_FORMAT_COUNT; id++) {
    bool found = false;
    for (const alloc_case &c : kCases) found = found || c.format == id;
    EXPECT_TRUE(found) << "no allocation-failure case for " << sub_format_name(id);
  }
}

}  // namespace
