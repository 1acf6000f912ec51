// Real LRC, Bilibili and AcFun files from other projects: each must parse
// (any result) without a crash or a sanitizer report, read as its own format
// and in automatic mode, and a few well-formed ones give known cue counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct corpus_folder {
  const char *name;
  int format;
};

const corpus_folder kFolders[] = {
    {"lrc", SUB_FORMAT_LRC}, {"bilibili", SUB_FORMAT_BILIBILI}, {"acfun", SUB_FORMAT_ACFUN}};

class CorpusFolder : public ::testing::TestWithParam<corpus_folder> {};

TEST_P(CorpusFolder, EveryFileParsesSafely) {
  const fs::path dir = fs::path(SUB_CORPUS) / GetParam().name;
  if (!fs::is_directory(dir)) GTEST_SKIP() << dir << " not present";
  int files = 0;
  for (const auto &entry : fs::directory_iterator(dir)) {
    const std::string data = subtest::read_file(entry.path().string());
    for (int format : {GetParam().format, SUB_FORMAT_AUTO}) {
      int rc = subtest::parse(data, format);
      EXPECT_TRUE(rc == SUB_OK || rc == SUB_ERR_NO_CUES || rc == SUB_ERR_ENCODING) << entry.path() << " rc " << rc;
      for (int i = 0; i < sub_cue_count(); i++)
        for (int k = 0; k < sub_cue_line_count(i); k++) ASSERT_NE(sub_cue_line(i, k), nullptr);
    }
    files++;
  }
  EXPECT_GT(files, 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFolder, ::testing::ValuesIn(kFolders), subtest::case_name());

struct known_file {
  const char *name;
  const char *path;
  int format;
  int cues;
};

const known_file kKnown[] = {
    {"lrc metadata", "lrc/subsrt__lrc__sample.lrc", SUB_FORMAT_LRC, 6},
    {"lrc negative tags", "lrc/gaupol__lrc__lrc.lrc", SUB_FORMAT_LRC, 8},
    {"lrc with BOM", "lrc/navidrome__lrc__bom-test.lrc", SUB_FORMAT_LRC, 1},
    {"bilibili comments", "bilibili/dfm__bilibili__comments.xml", SUB_FORMAT_BILIBILI, 1239},
    {"bilibili Japanese", "bilibili/ccl__bilibili__mikunoshoushitsu.xml", SUB_FORMAT_BILIBILI, 2674},
    {"acfun large", "acfun/ccl__acfun__ac940133.json", SUB_FORMAT_ACFUN, 2146},
    {"acfun comments", "acfun/dfm__acfun__comment.json", SUB_FORMAT_ACFUN, 500},
};

class CorpusKnown : public ::testing::TestWithParam<known_file> {};

TEST_P(CorpusKnown, CueCount) {
  const std::string path = std::string(SUB_CORPUS) + "/" + GetParam().path;
  if (!subtest::file_exists(path)) GTEST_SKIP() << path << " not present";
  ASSERT_EQ(subtest::parse(subtest::read_file(path), GetParam().format), SUB_OK) << sub_last_error();
  EXPECT_EQ(sub_cue_count(), GetParam().cues);
  EXPECT_STRNE(sub_result_json(), "{}");
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusKnown, ::testing::ValuesIn(kKnown), subtest::case_name());

}  // namespace
