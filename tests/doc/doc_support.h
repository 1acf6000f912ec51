// A parse result as plain values, read through either interface, so that
// the two can be compared field by field.
#pragma once

#include <sub.h>
#include <sub_doc.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "test_support.h"

namespace doctest {

// Copies everything a parse reports, whether from libsub's global state or from a document, into
// plain structs that can be compared with == and outlive their source. read_libsub and read_doc
// fill the same result type call by call, and parse_libsub and parse_doc run the parse first, so
// equal input through both interfaces should give equal results. read_libsub has to run before the
// next sub_parse or sub_clear, which change the state it reads.
struct cue {
  int start, end;
  std::vector<std::string> lines;
  int is_danmu, mode;
  unsigned color;
  float fontsize;
  bool operator==(const cue &) const = default;
};

struct result {
  int status = 0;
  int format = -1;
  std::vector<cue> cues;
  std::vector<std::string> warnings;
  std::string error;
  std::string json;
  // Compares all members, the JSON text included, so a difference that no single getter shows
  // still counts.
  bool operator==(const result &) const = default;
};

// Gives counts and sizes instead of contents, to keep a failed comparison of large files readable.
// Two results can therefore print alike and still differ.
inline std::ostream &operator<<(std::ostream &os, const result &r) {
  return os << "status " << r.status << ", format " << r.format << ", " << r.cues.size() << " cues, "
            << r.warnings.size() << " warnings, error \"" << r.error << "\", json " << r.json.size() << " bytes";
}

// A std::string must not be built from a null pointer; the marker also keeps a missing text
// distinct from an empty one.
inline std::string text_or_null(const char *s) { return s ? s : "(null)"; }

// libsub.so's state after sub_parse returned status.
inline result read_libsub(int status) {
  result r;
  // The status is handed in because it is the return value of sub_parse.
  r.status = status;
  r.format = sub_detected_format();
  for (int i = 0; i < sub_cue_count(); i++) {
    cue c{sub_cue_start_ms(i),    sub_cue_end_ms(i),        {}, sub_cue_is_danmu(i), sub_cue_danmu_mode(i),
          sub_cue_danmu_color(i), sub_cue_danmu_fontsize(i)};
    for (int k = 0; k < sub_cue_line_count(i); k++) c.lines.push_back(text_or_null(sub_cue_line(i, k)));
    r.cues.push_back(c);
  }
  for (int i = 0; i < sub_warning_count(); i++) r.warnings.push_back(text_or_null(sub_warning(i)));
  r.error = sub_last_error();
  r.json = sub_result_json();
  return r;
}

// A document, through the document interface; the sizes it reports must
// match the texts.
inline result read_doc(const sub_doc *doc, std::string *size_mismatch = nullptr) {
  result r;
  r.status = sub_doc_status(doc);
  r.format = sub_doc_detected_format(doc);
  for (int i = 0; i < sub_doc_cue_count(doc); i++) {
    cue c{sub_doc_cue_start_ms(doc, i),      sub_doc_cue_end_ms(doc, i),     {},
          sub_doc_cue_is_danmu(doc, i),      sub_doc_cue_danmu_mode(doc, i), sub_doc_cue_danmu_color(doc, i),
          sub_doc_cue_danmu_fontsize(doc, i)};
    for (int k = 0; k < sub_doc_cue_line_count(doc, i); k++) {
      std::string line = text_or_null(sub_doc_cue_line(doc, i, k));
      // The size is compared with the length up to the first zero byte, so a wrong count shows.
      // Only the last kind of mismatch is kept, and an untouched string means none.
      if (size_mismatch && line.size() != sub_doc_cue_line_size(doc, i, k)) *size_mismatch = "line size";
      c.lines.push_back(line);
    }
    r.cues.push_back(c);
  }
  for (int i = 0; i < sub_doc_warning_count(doc); i++) r.warnings.push_back(text_or_null(sub_doc_warning(doc, i)));
  // Assigned without text_or_null, so neither text may be null; even a null document gives "" and
  // "{}".
  r.error = sub_doc_last_error(doc);
  r.json = sub_doc_result_json(doc);
  if (size_mismatch && r.json.size() != sub_doc_result_json_size(doc)) *size_mismatch = "json size";
  return r;
}

inline result parse_doc(const std::string &data, int format, const char *encoding, unsigned flags = 0) {
  sub_doc *doc = sub_doc_parse(data.data(), data.size(), format, encoding, flags);
  result r = read_doc(doc);
  // r owns copies of all texts, so the document can go before r is returned.
  sub_doc_free(doc);
  return r;
}

inline result parse_libsub(const std::string &data, int format, const char *encoding) {
  // sub_parse is the argument, so it has finished before read_libsub starts to read the state.
  return read_libsub(sub_parse(data.data(), data.size(), format, encoding));
}

struct input {
  std::string name;
  std::string data;
};

// Every file below dir (none when it does not exist).
inline std::vector<input> files_below(const std::filesystem::path &dir) {
  std::vector<input> out;
  if (!std::filesystem::is_directory(dir)) return out;
  // Goes into subfolders, in an order the standard leaves open, so callers should not depend on
  // which file comes first.
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) out.push_back({entry.path().string(), subtest::read_file(entry.path().string())});
  return out;
}

}  // namespace doctest
