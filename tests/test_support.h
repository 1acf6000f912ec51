// Helpers shared by the tests: files, and the parse result as plain values.
#pragma once

#include <gtest/gtest.h>
#include <sub.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace subtest {

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool file_exists(const std::string &path) { return std::ifstream(path).good(); }

struct cue {
  int start;
  int end;
  std::vector<std::string> lines;
  bool operator==(const cue &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const cue &c) {
  os << "{" << c.start << ", " << c.end << ", {";
  for (size_t i = 0; i < c.lines.size(); i++) os << (i ? ", " : "") << '"' << c.lines[i] << '"';
  return os << "}}";
}

// The cues of the last parse, read through the accessors.
inline std::vector<cue> cues() {
  std::vector<cue> out;
  for (int i = 0; i < sub_cue_count(); i++) {
    cue c{sub_cue_start_ms(i), sub_cue_end_ms(i), {}};
    for (int k = 0; k < sub_cue_line_count(i); k++) c.lines.push_back(sub_cue_line(i, k));
    out.push_back(c);
  }
  return out;
}

// A danmaku cue with its display attributes, as the accessors report it.
struct danmaku_cue {
  int start;
  int end;
  std::vector<std::string> lines;
  int mode;
  unsigned color;
  float fontsize;
  bool operator==(const danmaku_cue &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const danmaku_cue &c) {
  os << cue{c.start, c.end, c.lines};
  return os << " mode " << c.mode << " color " << c.color << " size " << c.fontsize;
}

// The cues of the last parse with their danmaku attributes; every cue must
// be flagged as danmaku.
inline std::vector<danmaku_cue> danmaku_cues() {
  std::vector<danmaku_cue> out;
  for (const cue &c : cues()) {
    int i = static_cast<int>(out.size());
    EXPECT_EQ(sub_cue_is_danmu(i), 1) << "cue " << i;
    out.push_back({c.start, c.end, c.lines, sub_cue_danmu_mode(i), sub_cue_danmu_color(i), sub_cue_danmu_fontsize(i)});
  }
  return out;
}

inline std::vector<std::string> warnings() {
  std::vector<std::string> out;
  for (int i = 0; i < sub_warning_count(); i++) out.push_back(sub_warning(i) ? sub_warning(i) : "(null)");
  return out;
}

// Names a parameterised case after its `name` member, for gtest.
struct case_name {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param> &info) const {
    std::string name = info.param.name;
    for (char &ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
  }
};

inline int parse(const std::string &text, int format = SUB_FORMAT_AUTO, const char *encoding = nullptr) {
  return sub_parse(text.data(), text.size(), format, encoding);
}

}  // namespace subtest
