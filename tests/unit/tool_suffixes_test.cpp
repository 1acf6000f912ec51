// subparse lists suffixes by asking the library about candidates of its own;
// every suffix of the registry must be among them.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "sub_api/registry.h"
#include "tool_runner.h"

TEST(ToolSuffixes, ListFormatsShowsEverySuffixOfTheRegistry) {
  subtest::tool_result r = subtest::run_subparse({"--list-formats"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> listed;
  std::istringstream rows(r.out);
  std::string row;
  while (std::getline(rows, row)) {
    std::istringstream fields(row);
    std::string id, name, suffixes, suffix;
    std::getline(fields, id, '\t');
    std::getline(fields, name, '\t');
    std::getline(fields, suffixes);
    std::istringstream each(suffixes);
    while (each >> suffix) listed.insert(suffix);
  }
  for (int id = 0; id < SUB_FORMAT_COUNT; id++) {
    for (const char *ext : sub_format_find(id)->extensions) {
      if (!ext) continue;
      EXPECT_TRUE(listed.count(ext)) << ext << " of " << sub_format_find(id)->name << " is not listed";
    }
  }
}
