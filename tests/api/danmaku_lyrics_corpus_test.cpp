// Real LRC, Bilibili and AcFun files from other projects: each must parse
// (any result) without a crash or a sanitizer report, read as its own format
// and in automatic mode, and a few well-formed ones give known cue counts.
#include <gtest/gtest.h>

#include <string>

#include "corpus_support.h"

namespace {

struct corpus_folder {
  const char *name;
  int format;
};

const corpus_folder kFolders[] = {
    {"lrc", SUB_FORMAT_LRC}, {"bilibili", SUB_FORMAT_BILIBILI}, {"acfun", SUB_FORMAT_ACFUN}};

class CorpusFolder : public ::testing::TestWithParam<corpus_folder> {};

TEST_P(CorpusFolder, EveryFileParsesSafely) {
  int files =
      subtest::parse_corpus_folder(GetParam().name, GetParam().format, {SUB_OK, SUB_ERR_NO_CUES, SUB_ERR_ENCODING});
  if (files == 0) GTEST_SKIP() << GetParam().name << " not present in " << SUB_CORPUS;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFolder, ::testing::ValuesIn(kFolders), subtest::case_name());

using subtest::known_file;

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

TEST_P(CorpusKnown, CueCount) { subtest::expect_known_file(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusKnown, ::testing::ValuesIn(kKnown), subtest::case_name());

}  // namespace
