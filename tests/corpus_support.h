// Shared checks for real files: the samples bundled under tests/data, checked
// cue by cue, and the shared corpus of files from other projects, which must
// parse without a crash (any of the expected results) and, for some
// well-formed files, give a known number of cues.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "test_support.h"

namespace subtest {

struct sample_case {
  const char *name;
  const char *path;  // under SUB_TEST_DATA
  int format;
  std::vector<cue> expected;
  std::vector<std::string> warnings;
};

inline void expect_sample(const sample_case &c) {
  const std::string path = std::string(SUB_TEST_DATA) + "/" + c.path;
  ASSERT_TRUE(file_exists(path)) << path;
  ASSERT_EQ(parse(read_file(path), c.format), SUB_OK) << sub_last_error();
  EXPECT_EQ(cues(), c.expected);
  EXPECT_EQ(warnings(), c.warnings);
}

struct known_file {
  const char *name;
  const char *path;  // under SUB_CORPUS
  int format;
  int cue_count;
};

inline void expect_known_file(const known_file &k) {
  const std::string path = std::string(SUB_CORPUS) + "/" + k.path;
  if (!file_exists(path)) GTEST_SKIP() << "no corpus file " << path;
  ASSERT_EQ(parse(read_file(path), k.format), SUB_OK) << sub_last_error();
  EXPECT_EQ(sub_detected_format(), k.format);
  EXPECT_EQ(sub_cue_count(), k.cue_count);
  EXPECT_STRNE(sub_result_json(), "{}");
}

// Parses every file of a corpus folder as `format` and in automatic mode;
// each result must be one of `allowed`, and a successful parse must hand out
// every line. Returns the number of files (0 when the folder is absent).
inline int parse_corpus_folder(const char *folder, int format, std::initializer_list<int> allowed) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(SUB_CORPUS) / folder;
  if (!fs::is_directory(dir)) return 0;
  int files = 0;
  for (const auto &entry : fs::directory_iterator(dir)) {
    const std::string data = read_file(entry.path().string());
    for (int as : {format, SUB_FORMAT_AUTO}) {
      int rc = parse(data, as);
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), rc), allowed.end()) << entry.path() << " gave " << rc;
      if (rc != SUB_OK) continue;
      for (int i = 0; i < sub_cue_count(); i++)
        for (int k = 0; k < sub_cue_line_count(i); k++) EXPECT_NE(sub_cue_line(i, k), nullptr) << entry.path();
      EXPECT_NE(sub_result_json(), nullptr);
    }
    files++;
  }
  return files;
}

}  // namespace subtest
