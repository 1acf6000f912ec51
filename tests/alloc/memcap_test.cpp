// A cap on memory, as a host's address-space limit or a container imposes it:
// every allocation above a size is refused while sub_parse runs. Unlike a
// single failing call, this hits whichever large blocks a parse needs (the
// decoded text, the cue array, arena chunks, the document) every time it asks.
//
// Each file is parsed in every mode without a cap first; under each cap the
// parse must then either end with SUB_ERR_NOMEM in the documented state or
// give exactly the uncapped result: never part of the file, never a state a
// failed parse does not leave. Linked against libsub.so, whose allocations
// the shim in this executable receives, and against libsubdoc.so, whose
// documents must end as libsub.so's state does under the same cap.
#include <gtest/gtest.h>
#include <sub.h>

#include <filesystem>
#include <string>
#include <vector>

#include "alloc_shim.h"
#include "doc/doc_support.h"
#include "fuzz_check.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Everything a parse leaves that a host can read.
struct outcome {
  int rc;
  int format;
  std::string error;
  std::string json;
  std::vector<subtest::cue> cues;
  std::vector<unsigned> danmaku;  // mode, colour and font-size bits per cue
  std::vector<std::string> warnings;
  bool operator==(const outcome &) const = default;
};

void PrintTo(const outcome &o, std::ostream *os) {
  *os << "rc " << o.rc << ", format " << o.format << ", error \"" << o.error << "\", " << o.cues.size() << " cues, "
      << o.warnings.size() << " warnings, document of " << o.json.size() << " bytes";
}

outcome snapshot(int rc) {
  outcome o{rc, sub_detected_format(), sub_last_error(), sub_result_json(), subtest::cues(), {}, subtest::warnings()};
  for (int i = 0; i < sub_cue_count(); i++) {
    float size = sub_cue_danmu_fontsize(i);
    unsigned bits;
    memcpy(&bits, &size, sizeof bits);
    o.danmaku.insert(o.danmaku.end(), {static_cast<unsigned>(sub_cue_is_danmu(i)),
                                       static_cast<unsigned>(sub_cue_danmu_mode(i)), sub_cue_danmu_color(i), bits});
  }
  return o;
}

// Room the document writer asks for beyond its text: one escaped piece of a
// line and a cue's fixed members.
constexpr size_t kWriterSlack = 6 * 4096 + 256;

// sub_parse under the cap, from a state that keeps no memory of an earlier
// parse (as a host's first parse), the document asked for under the cap too:
// it is written when first asked for.
int capped_parse(const std::string &data, int format, size_t cap) {
  sub_clear();
  alloc_shim::refuse_above(cap);
  int rc = sub_parse(data.data(), data.size(), format, nullptr);
  sub_result_json();
  alloc_shim::refuse_above(0);
  return rc;
}

// A document parsed under the cap reads as libsub.so's state after the same
// capped parse: the allocations are the same but for the document's own,
// which, refused, leaves no document (read as an empty SUB_ERR_NOMEM one).
void expect_capped_document(const std::string &data, int format, size_t cap, const doctest::result &libsub) {
  alloc_shim::refuse_above(cap);
  sub_doc *doc = sub_doc_parse(data.data(), data.size(), format, nullptr, 0);
  sub_doc_result_json(doc);
  alloc_shim::refuse_above(0);
  doctest::result got = doctest::read_doc(doc);
  sub_doc_free(doc);
  if (!doc) {
    EXPECT_EQ(got, (doctest::result{SUB_ERR_NOMEM, -1, {}, {}, "", "{}"}));
    return;
  }
  EXPECT_EQ(got, libsub) << "the document differs from libsub.so's state";
}

// Parses under the cap and checks the outcome against the uncapped one.
void expect_capped_outcome(const std::string &data, int format, const outcome &full, size_t cap) {
  int rc = capped_parse(data, format, cap);
  fuzzcheck::check_parse(format, rc, true);
  outcome got = snapshot(rc);
  expect_capped_document(data, format, cap, doctest::read_libsub(rc));
  if (rc == SUB_ERR_NOMEM) {
    EXPECT_EQ(got, (outcome{SUB_ERR_NOMEM, -1, "", "{}", {}, {}, got.warnings}));
    return;
  }
  // A warning whose copy failed reads as null, and a document that did not
  // fit under the cap as "{}"; everything else is the uncapped result.
  for (size_t i = 0; i < got.warnings.size() && i < full.warnings.size(); i++)
    if (got.warnings[i] == "(null)") got.warnings[i] = full.warnings[i];
  if (got.json == "{}" && full.json.size() + kWriterSlack > cap) got.json = full.json;
  EXPECT_EQ(got, full);
}

const size_t kCaps[] = {256, 512, 2048, 16 * 1024, 64 * 1024, 80 * 1024, 1024 * 1024};

// Every file of a folder (and its subfolders), in automatic mode and as
// every format, so that the retries and the fallback order run as well.
int check_folder(const fs::path &dir) {
  int files = 0;
  for (const auto &entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string data = subtest::read_file(entry.path().string());
    SCOPED_TRACE(entry.path().string());
    for (int format = SUB_FORMAT_AUTO; format <= SUB_FORMAT_ACFUN; format++) {
      SCOPED_TRACE("format " + std::to_string(format));
      const outcome full = snapshot(sub_parse(data.data(), data.size(), format, nullptr));
      for (size_t cap : kCaps) {
        SCOPED_TRACE("allocations above " + std::to_string(cap) + " bytes refused");
        expect_capped_outcome(data, format, full, cap);
        if (::testing::Test::HasFailure()) return files;
      }
    }
    sub_clear();
    files++;
  }
  return files;
}

struct folder_case {
  const char *name;
  std::string path;
};

std::vector<folder_case> folders() {
  std::vector<folder_case> out = {{"test_samples", SUB_TEST_DATA}, {"examples", SUB_EXAMPLES}};
  for (const char *f :
       {"srt", "vtt", "ass", "microdvd", "subviewer", "ttml", "ytxml", "lrc", "sami", "bilibili", "acfun", "other"})
    out.push_back({f, std::string(SUB_CORPUS) + "/" + f});
  return out;
}

void PrintTo(const folder_case &c, std::ostream *os) { *os << c.path; }

class MemoryCap : public ::testing::TestWithParam<folder_case> {};

TEST_P(MemoryCap, EveryFileEveryFormat) {
  if (!fs::is_directory(GetParam().path)) GTEST_SKIP() << "no folder " << GetParam().path;
  EXPECT_GT(check_folder(GetParam().path), 0);
}

INSTANTIATE_TEST_SUITE_P(Folders, MemoryCap, ::testing::ValuesIn(folders()), subtest::case_name{});

// Files written to show each way a capped parse went wrong.
std::string srt_cues(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += std::to_string(i + 1) + "\n00:00:01,000 --> 00:00:02,000\nx\n\n";
  return s;
}

// One cue of many lines, whose worst case together is many times its text.
std::string srt_cue_of_lines(int lines) {
  std::string s = "1\n00:00:01,000 --> 00:00:02,000\n";
  for (int i = 0; i < lines; i++) s += std::string(100, 'a' + i % 26) + "\n";
  return s;
}

const std::string kSubviewer =
    "[INFORMATION]\n[TITLE]t\n[END INFORMATION]\n[SUBTITLE]\n00:00:01.00,00:00:02.00\nHello[br]world\n\n"
    "00:00:03.00,00:00:04.00\nBye\n";
const std::string kLrc = "[ti:t]\n[00:01.00]one\n[00:02.00]two\n[00:03.00]three\n";

struct capped_case {
  const char *name;
  std::string text;
  int format;
  size_t cap;
  int rc;  // what the capped parse must return
};

const capped_case kCappedCases[] = {
    // The first cue is stored, its line is not: no cue may be left behind.
    {"subviewer_line_refused", kSubviewer, SUB_FORMAT_SUBVIEWER, 2048, SUB_ERR_NOMEM},
    {"subviewer_line_refused_through_microdvd", kSubviewer, SUB_FORMAT_MICRODVD, 2048, SUB_ERR_NOMEM},
    {"subviewer_line_refused_auto", kSubviewer, SUB_FORMAT_AUTO, 2048, SUB_ERR_NOMEM},
    // The lyrics are read, no cue can be stored: no success without cues,
    // and no format reported after a failure.
    {"lrc_cues_refused", kLrc, SUB_FORMAT_LRC, 512, SUB_ERR_NOMEM},
    {"lrc_cues_refused_auto", kLrc, SUB_FORMAT_AUTO, 512, SUB_ERR_NOMEM},
    // The cue array cannot grow beyond 2048 cues: not a success with part
    // of the file.
    {"srt_cue_array_refused", srt_cues(3000), SUB_FORMAT_SRT, 120 * 1024, SUB_ERR_NOMEM},
    {"srt_cue_array_refused_auto", srt_cues(3000), SUB_FORMAT_AUTO, 120 * 1024, SUB_ERR_NOMEM},
    // Everything fits, the document too, with little room to spare.
    {"srt_document_fits", srt_cues(2000), SUB_FORMAT_SRT, 100 * 1024, SUB_OK},
    // The document of a cue of many lines fits: room is made line by line,
    // not for the worst case of every line at once.
    {"srt_cue_of_many_lines_fits", srt_cue_of_lines(2000), SUB_FORMAT_SRT, 512 * 1024, SUB_OK},
};

void PrintTo(const capped_case &c, std::ostream *os) { *os << c.name; }

class CappedFile : public ::testing::TestWithParam<capped_case> {};

TEST_P(CappedFile, EndsAsDocumented) {
  const capped_case &c = GetParam();
  const outcome full = snapshot(sub_parse(c.text.data(), c.text.size(), c.format, nullptr));
  ASSERT_EQ(full.rc, SUB_OK);
  int rc = capped_parse(c.text, c.format, c.cap);
  EXPECT_EQ(rc, c.rc) << sub_last_error();
  expect_capped_document(c.text, c.format, c.cap, doctest::read_libsub(rc));
  if (c.rc == SUB_OK) {
    EXPECT_EQ(snapshot(rc), full);
  } else {
    EXPECT_EQ(snapshot(rc), (outcome{c.rc, -1, "", "{}", {}, {}, {}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, CappedFile, ::testing::ValuesIn(kCappedCases), subtest::case_name{});

}  // namespace
