// Round trips of the converters: what a cue looks like in the styling model,
// reduced to what a target format can carry, so that a source and our output
// read back can be compared. Shared by the internal and the library tests,
// which fill the summaries from their own side of the interface.
#pragma once

#include <gtest/gtest.h>
#include <yyjson.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace roundtrip {

constexpr unsigned italic = 1, bold = 2, underline = 4, strike = 8;

struct run {
  int line;
  std::string text;
  unsigned flags;
  bool has_color;
  uint32_t color;
  std::string font;
  float size;
  bool operator==(const run &) const = default;
};

struct cue {
  int start, end;
  std::vector<run> runs;
  int align;
  bool has_pos;
  float x, y;
  bool operator==(const cue &) const = default;
};

enum class target { srt, vtt, ass, lrc, json };

inline std::string plain(const cue &c, const char *sep) {
  std::string s;
  int line = 0;
  for (const run &r : c.runs) {
    if (r.line != line) s += sep;
    line = r.line;
    s += r.text;
  }
  return s;
}

inline std::ostream &operator<<(std::ostream &os, const cue &c) {
  os << c.start << "-" << c.end << " an" << c.align << (c.has_pos ? " pos" : "") << " |";
  for (const run &r : c.runs) {
    os << "[" << r.line << ":" << r.flags;
    if (r.has_color) os << " #" << std::hex << r.color << std::dec;
    if (!r.font.empty()) os << " " << r.font;
    if (r.size > 0) os << " " << r.size;
    os << "]" << r.text;
  }
  return os;
}

inline void merge_runs(cue &c) {
  std::vector<run> merged;
  for (run &r : c.runs) {
    if (!merged.empty()) {
      run &m = merged.back();
      if (m.line == r.line && m.flags == r.flags && m.has_color == r.has_color && m.color == r.color &&
          m.font == r.font && m.size == r.size) {
        m.text += r.text;
        continue;
      }
    }
    merged.push_back(r);
  }
  c.runs = merged;
}

// Keeps of a cue what the target carries and our reader sees again.
inline cue carried(cue c, target t) {
  if (t == target::lrc && !c.runs.empty()) c.runs = {run{0, plain(c, " "), 0, false, 0, "", 0}};
  for (run &r : c.runs) {
    if (!r.has_color) r.color = 0;
    if (t == target::vtt) {
      r.flags &= ~strike;
      r.font.clear();
      r.size = 0;
    }
    if (t == target::ass) {
      std::string text;
      for (char ch : r.text) text += ch == '{' ? "\xEF\xBD\x9B" : ch == '}' ? "\xEF\xBD\x9D" : std::string(1, ch);
      r.text = text;
    }
    if (t == target::json) {
      // JSON text is valid UTF-8: a byte the decoder kept as it was comes
      // back as U+FFFD.
      r.text = fuzzcheck::repair_utf8(r.text.data(), r.text.size());
      r.font = fuzzcheck::repair_utf8(r.font.data(), r.font.size());
    }
  }
  if (t == target::srt && c.align == 2) c.align = 0;  // the default needs no tag
  if (t == target::vtt || t == target::lrc) c.align = 0;
  if (t != target::ass && t != target::json) {
    c.has_pos = false;
    c.x = c.y = 0;
  }
  merge_runs(c);
  return c;
}

inline int32_t clamp_ms(int ms) { return ms < 0 ? 0 : ms; }

// The cues a target holds for the source cues, in the order it writes them.
inline std::vector<cue> expected(const std::vector<cue> &source, target t) {
  std::vector<cue> out;
  for (const cue &s : source) {
    if (s.runs.empty() && t != target::json) continue;
    cue c = carried(s, t);
    c.start = clamp_ms(s.start);
    c.end = clamp_ms(s.end);
    if (t == target::ass) {
      if (s.end <= s.start) continue;  // ASS has no such events
      int start_cs = c.start / 10, end_cs = c.end / 10;
      if (end_cs <= start_cs) end_cs = start_cs + 1;
      c.start = start_cs * 10;
      c.end = end_cs * 10;
    }
    out.push_back(c);
  }
  if (t != target::lrc) return out;
  std::stable_sort(out.begin(), out.end(), [](const cue &a, const cue &b) { return a.start < b.start; });
  std::vector<cue> lrc;
  for (cue &c : out) {
    c.start = c.start / 10 * 10;
    if (!lrc.empty() && lrc.back().start == c.start) {
      lrc.back().runs[0].text += " " + c.runs[0].text;
      lrc.back().end = std::max(lrc.back().end, c.end);
      continue;
    }
    lrc.push_back(c);
  }
  // Ends: an end tag where one fits between the neighbours, else the next
  // start, else the parser's 3000 ms.
  for (size_t i = 0; i < lrc.size(); i++) {
    int next = i + 1 < lrc.size() ? lrc[i + 1].start : INT32_MAX;
    int end_cs = lrc[i].end / 10;
    if (end_cs > lrc[i].start / 10 && end_cs < next / 10)
      lrc[i].end = end_cs * 10;
    else
      lrc[i].end = next == INT32_MAX ? lrc[i].start + 3000 : next;
  }
  return lrc;
}

// What our output gave when read back, reduced the same way; LRC's empty
// end-tag cues are no cues of the source. The LRC reader turns hundredths to
// milliseconds in binary floating point ("08.12" gives 8119), so its times
// count to the nearest hundredth.
inline std::vector<cue> read_back(const std::vector<cue> &cues, target t) {
  std::vector<cue> out;
  for (const cue &c : cues) {
    if (c.runs.empty() && t != target::json) continue;
    out.push_back(carried(c, t));
    if (t == target::lrc) {
      out.back().start = (c.start + 5) / 10 * 10;
      out.back().end = (c.end + 5) / 10 * 10;
    }
  }
  return out;
}

inline void expect_same(const std::vector<cue> &source, const std::vector<cue> &back, target t,
                        const std::string &what) {
  std::vector<cue> want = expected(source, t), got = read_back(back, t);
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got[i], want[i]) << what << " cue " << i;
    if (got[i] != want[i]) return;  // one difference tells the story
  }
}

// Files whose text reads back differently for a reason of the target itself.
struct exception_case {
  const char *file;  // file name
  target writer;
  const char *why;
};
inline constexpr exception_case kExceptions[] = {
    {"ccl__bilibili__mikunoshoushitsu.xml", target::srt,
     "a comment's text is an ASS event with override blocks; SRT has no escape, so they read back as styling"},
};

inline bool is_exception(const std::string &path, target writer) {
  std::string name = std::filesystem::path(path).filename().string();
  for (const exception_case &e : kExceptions)
    if (name == e.file && writer == e.writer) return true;
  return false;
}

// The sample files under a folder, in name order.
inline std::vector<std::string> files_under(const std::filesystem::path &dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto &entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() != ".json" && entry.path().filename() != "MANIFEST.tsv" &&
        entry.path().filename() != "README.md")
      files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The JSON writer's document read with yyjson.
inline std::vector<cue> json_summaries(const std::string &json) {
  std::vector<cue> out;
  yyjson_doc *doc = yyjson_read(json.data(), json.size(), 0);
  EXPECT_NE(doc, nullptr) << json.substr(0, 200);
  if (!doc) return out;
  yyjson_val *cues = yyjson_obj_get(yyjson_doc_get_root(doc), "cues");
  size_t i, n;
  yyjson_val *item;
  yyjson_arr_foreach(cues, i, n, item) {
    cue c{static_cast<int>(yyjson_get_int(yyjson_obj_get(item, "start"))),
          static_cast<int>(yyjson_get_int(yyjson_obj_get(item, "end"))),
          {},
          static_cast<int>(yyjson_get_int(yyjson_obj_get(item, "align"))),
          yyjson_obj_get(item, "pos") != nullptr,
          static_cast<float>(yyjson_get_num(yyjson_arr_get(yyjson_obj_get(item, "pos"), 0))),
          static_cast<float>(yyjson_get_num(yyjson_arr_get(yyjson_obj_get(item, "pos"), 1)))};
    size_t k, m;
    yyjson_val *span;
    yyjson_arr_foreach(yyjson_obj_get(item, "spans"), k, m, span) {
      unsigned flags = (yyjson_get_bool(yyjson_obj_get(span, "italic")) ? italic : 0) |
                       (yyjson_get_bool(yyjson_obj_get(span, "bold")) ? bold : 0) |
                       (yyjson_get_bool(yyjson_obj_get(span, "underline")) ? underline : 0) |
                       (yyjson_get_bool(yyjson_obj_get(span, "strike")) ? strike : 0);
      const char *color = yyjson_get_str(yyjson_obj_get(span, "color"));
      const char *font = yyjson_get_str(yyjson_obj_get(span, "font"));
      c.runs.push_back(
          {static_cast<int>(yyjson_get_int(yyjson_obj_get(span, "line"))),
           std::string(yyjson_get_str(yyjson_obj_get(span, "text")), yyjson_get_len(yyjson_obj_get(span, "text"))),
           flags, color != nullptr, color ? static_cast<uint32_t>(strtoul(color + 1, nullptr, 16)) : 0,
           font ? font : "", static_cast<float>(yyjson_get_num(yyjson_obj_get(span, "size")))});
    }
    out.push_back(c);
  }
  yyjson_doc_free(doc);
  return out;
}

}  // namespace roundtrip
