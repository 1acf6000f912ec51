// The set of formats as the library names it: every format has a sample
// folder under tests/data named after it, whose files parse as that format
// both when named and in automatic mode, and every folder there names a
// format. A format added to the library without its sample fails here.
#include <gtest/gtest.h>
#include <sub.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<int> format_ids() {
  std::vector<int> ids;
  for (int id = 0; strcmp(sub_format_name(id), "unknown") != 0; id++) ids.push_back(id);
  return ids;
}

// The id of a format name, or -1.
int id_of(const std::string &name) {
  for (int id : format_ids())
    if (name == sub_format_name(id)) return id;
  return -1;
}

TEST(Registry, NamesAreDistinctLowerCaseWords) {
  std::set<std::string> seen;
  for (int id : format_ids()) {
    const std::string name = sub_format_name(id);
    EXPECT_FALSE(name.empty()) << id;
    for (char c : name) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << name;
    EXPECT_NE(name, "auto");
    EXPECT_TRUE(seen.insert(name).second) << name << " named twice";
  }
  EXPECT_EQ(seen.size(), 11u);
}

TEST(Registry, EveryFormatHasASampleFolder) {
  for (int id : format_ids()) {
    const fs::path dir = fs::path(SUB_TEST_DATA) / sub_format_name(id);
    EXPECT_TRUE(fs::is_directory(dir)) << "no sample folder " << dir;
  }
}

TEST(Registry, EverySampleParsesAsItsFolderNamesIt) {
  int files = 0;
  for (const auto &dir : fs::directory_iterator(SUB_TEST_DATA)) {
    const std::string name = dir.path().filename().string();
    const int id = id_of(name);
    EXPECT_GE(id, 0) << "the sample folder " << name << " names no format";
    if (id < 0) continue;
    for (const auto &file : fs::directory_iterator(dir.path())) {
      SCOPED_TRACE(file.path().string());
      const std::string data = subtest::read_file(file.path().string());
      for (int as : {id, SUB_FORMAT_AUTO}) {
        EXPECT_EQ(subtest::parse(data, as), SUB_OK) << sub_last_error();
        EXPECT_EQ(sub_detected_format(), id) << "parsed as " << sub_format_name(as);
        EXPECT_GT(sub_cue_count(), 0);
      }
      files++;
    }
  }
  EXPECT_GT(files, 0);
  sub_clear();
}

}  // namespace
