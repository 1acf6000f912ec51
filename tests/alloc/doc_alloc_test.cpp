// Allocation failures in the document interface: each allocator call of a
// document's parse failing in turn. The document that comes back (or the
// NULL one, when the document itself could not be allocated) must read as a
// documented outcome, and freeing it must release everything: a document
// owns all the memory of its parse, and nothing is left for sub_clear().
// uchardet, C++ behind C functions, throws when memory runs out; the guess
// must take that as no verdict rather than let it unwind through the C
// interface.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sub_doc.h>

#include <cstring>
#include <string>

#include "alloc_shim.h"
#include "format_samples.h"

namespace {

struct doc_case {
  const char *name;
  int format;
  unsigned flags;
  std::string text;
  // uchardet leaks the parts of a detector it had built when a later
  // allocation of its constructor fails; only the outcome is checked then.
  bool uchardet_may_leak = false;
};

const doc_case kCases[] = {
    {"srt_auto", SUB_FORMAT_AUTO, 0, samples::kSrt},
    {"ttml", SUB_FORMAT_TTML, 0, samples::kTtml},
    {"acfun_auto", SUB_FORMAT_AUTO, 0, samples::kAcfun},
    {"nothing_parses", SUB_FORMAT_AUTO, 0, "no cue in here\n"},
    {"cp1252_guessed", SUB_FORMAT_AUTO, SUB_DOC_GUESS_ENCODING, samples::kSrtCp1252, true},
};

sub_doc *parse(const doc_case &c) { return sub_doc_parse(c.text.data(), c.text.size(), c.format, nullptr, c.flags); }

void expect_documented_outcome(const sub_doc *doc, size_t failing_call) {
  int status = sub_doc_status(doc);
  if (!doc) {
    EXPECT_EQ(failing_call, 1u) << "only the document's own allocation gives NULL";
  }
  switch (status) {
    case SUB_OK:
      EXPECT_GE(sub_doc_detected_format(doc), 0);
      for (int i = 0; i < sub_doc_cue_count(doc); i++)
        for (int k = 0; k < sub_doc_cue_line_count(doc, i); k++) ASSERT_NE(sub_doc_cue_line(doc, i, k), nullptr);
      if (sub_doc_cue_count(doc) == 0) {
        EXPECT_STREQ(sub_doc_last_error(doc), "oom");
      }
      break;
    case SUB_ERR_NOMEM:
      EXPECT_STREQ(sub_doc_last_error(doc), "");
      EXPECT_EQ(sub_doc_cue_count(doc), 0);
      break;
    case SUB_ERR_NO_CUES: EXPECT_EQ(sub_doc_cue_count(doc), 0); break;
    default: ADD_FAILURE() << "status " << status;
  }
  EXPECT_EQ(strlen(sub_doc_result_json(doc)), sub_doc_result_json_size(doc));
}

class DocAllocFailure : public ::testing::TestWithParam<doc_case> {
 protected:
  // The converters the C library caches on first use stay out of the count.
  static void SetUpTestSuite() {
    for (const char *from : {"CP1252", "WINDOWS-1252", "ISO-8859-1"}) {
      iconv_t cd = iconv_open("UTF-8", from);
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  }
};

TEST_P(DocAllocFailure, EachAllocationFailingOnceThenFreed) {
  sub_doc_free(parse(GetParam()));
  alloc_shim::arm();
  sub_doc *doc = parse(GetParam());
  alloc_shim::disarm();
  ASSERT_NE(doc, nullptr);
  sub_doc_free(doc);
  ASSERT_EQ(alloc_shim::live_blocks(), 0u) << "a freed document leaves memory behind";
  const size_t total = alloc_shim::calls();
  for (size_t n = 1; n <= total; n++) {
    SCOPED_TRACE("allocator call " + std::to_string(n) + " of " + std::to_string(total));
    alloc_shim::arm(alloc_shim::failure::nth, n);
    doc = parse(GetParam());
    alloc_shim::disarm();
    expect_documented_outcome(doc, n);
    sub_doc_free(doc);
    if (!GetParam().uchardet_may_leak) {
      EXPECT_EQ(alloc_shim::live_blocks(), 0u) << "leak after sub_doc_free";
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, DocAllocFailure, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
