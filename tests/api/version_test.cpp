// The version macros of sub.h against the version the build gives the
// project and the library's file names.
#include <gtest/gtest.h>
#include <sub.h>

#include <string>

TEST(Version, MacrosMatchTheProject) {
  EXPECT_EQ(SUB_VERSION_MAJOR, SUB_PROJECT_VERSION_MAJOR);
  EXPECT_EQ(SUB_VERSION_MINOR, SUB_PROJECT_VERSION_MINOR);
  EXPECT_EQ(SUB_VERSION_PATCH, SUB_PROJECT_VERSION_PATCH);
  EXPECT_STREQ(SUB_VERSION_STRING, SUB_PROJECT_VERSION);
  EXPECT_EQ(std::string(SUB_VERSION_STRING), std::to_string(SUB_VERSION_MAJOR) + "." +
                                                 std::to_string(SUB_VERSION_MINOR) + "." +
                                                 std::to_string(SUB_VERSION_PATCH));
}
