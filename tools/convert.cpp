// subparse --to: a parsed FILE written as SRT, WebVTT, ASS, LRC, JSON or
// plain text through the converters of libsubdoc.so, and --fps, the frame
// rate of MicroDVD input.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "cli.h"
#include "json_line.h"

namespace subparse {
namespace {

using text_ptr = std::unique_ptr<char, decltype(&sub_convert_free)>;

const std::string_view kUtf8Mark = "\xEF\xBB\xBF";
const std::string_view kUtf16LeMark = "\xFF\xFE";
const std::string_view kUtf16BeMark = "\xFE\xFF";

bool starts_with(std::string_view data, std::string_view mark) { return data.substr(0, mark.size()) == mark; }

bool has_byte_order_mark(std::string_view data) {
  return starts_with(data, kUtf8Mark) || starts_with(data, kUtf16LeMark) || starts_with(data, kUtf16BeMark);
}

// `data` with the MicroDVD frame-rate line "{1}{1}RATE" before its first
// line, in the form the library reads the rest in: after a byte-order mark,
// and as UTF-16 code units after a UTF-16 one.
std::string with_rate_line(std::string_view data, const char *rate) {
  std::string line = std::string("{1}{1}") + rate + "\n";
  bool little = starts_with(data, kUtf16LeMark), big = starts_with(data, kUtf16BeMark);
  size_t mark = starts_with(data, kUtf8Mark) ? kUtf8Mark.size() : little || big ? kUtf16LeMark.size() : 0;
  std::string out(data.substr(0, mark));
  for (char c : line) {
    if (big) out += '\0';
    out += c;
    if (little) out += '\0';
  }
  out.append(data.substr(mark));
  return out;
}

// Whether the library reads ASCII bytes as ASCII in the named encoding (not
// so in UTF-16 or UTF-32 without a byte-order mark).
bool reads_ascii(const char *encoding) {
  if (!encoding || !*encoding) return true;
  const std::string_view probe = "{0}{1}x\n";
  doc_ptr doc(sub_doc_parse(probe.data(), probe.size(), SUB_FORMAT_MICRODVD, encoding, 0), sub_doc_free);
  const char *line = sub_doc_cue_line(doc.get(), 0, 0);
  return sub_doc_cue_count(doc.get()) == 1 && line && strcmp(line, "x") == 0;
}

// What the conversion of a document is, or why there is none.
struct conversion {
  text_ptr text{nullptr, sub_convert_free};
  size_t size = 0;
  int dropped = 0;
  int status = SUB_OK;
  std::string error;
};

conversion convert(const options &opt, const sub_doc *doc) {
  conversion c;
  c.status = sub_doc_status(doc);
  if (c.status != SUB_OK) {
    c.error = failure_text(c.status, sub_doc_last_error(doc));
    return c;
  }
  c.text.reset(sub_doc_convert(doc, opt.target, &opt.convert, &c.size, &c.dropped));
  if (!c.text) {
    c.status = SUB_ERR_NOMEM;
    c.error = failure_text(c.status, nullptr);
  }
  return c;
}

struct target_suffix_row {
  int target;
  const char *suffix;
};
constexpr target_suffix_row kTargetSuffixes[] = {
    {SUB_CONVERT_SRT, ".srt"}, {SUB_CONVERT_VTT, ".vtt"},   {SUB_CONVERT_ASS, ".ass"},
    {SUB_CONVERT_LRC, ".lrc"}, {SUB_CONVERT_JSON, ".json"}, {SUB_CONVERT_TEXT, ".txt"},
};

}  // namespace

const char *target_suffix(int target) {
  for (const target_suffix_row &row : kTargetSuffixes)
    if (row.target == target) return row.suffix;
  return "";
}

// A MicroDVD file counts frames; the library turns them into times at the
// rate the file's first line announces, else at 25 frames a second. --fps
// gives the rate of a file that announces none, by handing the library the
// file with a rate line of its own in front. A file that announces one keeps
// it: the added line then leaves the file's own as a cue of its own, one
// more than without it, which shows that it was there.
document load_document(const options &opt, std::string_view data) {
  auto parse = [&opt](std::string_view bytes, int format) {
    return doc_ptr(sub_doc_parse(bytes.data(), bytes.size(), format, opt.encoding, 0), sub_doc_free);
  };
  document parsed{parse(data, opt.format), ""};
  const sub_doc *doc = parsed.doc.get();
  if (!opt.fps || sub_doc_status(doc) != SUB_OK || sub_doc_detected_format(doc) != SUB_FORMAT_MICRODVD) return parsed;
  if (!has_byte_order_mark(data) && !reads_ascii(opt.encoding)) {
    parsed.note = std::string("fps: not applied: the encoding ") + opt.encoding + " does not read ASCII as ASCII";
    return parsed;
  }
  doc_ptr at_rate = parse(with_rate_line(data, opt.fps), SUB_FORMAT_MICRODVD);
  if (sub_doc_status(at_rate.get()) == SUB_OK && sub_doc_cue_count(at_rate.get()) == sub_doc_cue_count(doc))
    parsed.doc = std::move(at_rate);
  else
    parsed.note = "fps: not applied: the file announces its own frame rate";
  return parsed;
}

void report_warnings(const document &parsed) {
  const sub_doc *doc = parsed.doc.get();
  for (int i = 0; i < sub_doc_warning_count(doc); i++) {
    const char *w = sub_doc_warning(doc, i);
    fprintf(stderr, "subparse: warning: %s\n", w ? w : "(lost for lack of memory)");
  }
  if (!parsed.note.empty()) fprintf(stderr, "subparse: warning: %s\n", parsed.note.c_str());
}

int convert_single(const options &opt, const std::string &data, output &out) {
  document parsed = load_document(opt, data);
  report_warnings(parsed);
  conversion c = convert(opt, parsed.doc.get());
  if (c.status != SUB_OK) {
    fprintf(stderr, "subparse: %s\n", c.error.c_str());
    return c.status;
  }
  out.write({c.text.get(), c.size});
  if (c.dropped > 0)
    fprintf(stderr, "subparse: warning: %d danmaku comments left out (no free lane, or a mode ASS cannot show)\n",
            c.dropped);
  return 0;
}

file_result convert_file(const options &opt, const std::string &path, const std::string &output_path,
                         const std::string &data) {
  document parsed = load_document(opt, data);
  const sub_doc *doc = parsed.doc.get();
  conversion c = convert(opt, doc);
  std::string line;
  if (c.status == SUB_OK) {
    std::error_code ignored;  // a folder that cannot be made shows as a file that cannot be created
    std::filesystem::create_directories(std::filesystem::path(output_path).parent_path(), ignored);
    output file(output_path.c_str());
    file.write({c.text.get(), c.size});
    if (int failed = file.close()) {
      c.status = failed;
      c.error = file.failure();
    }
  }
  if (c.status == SUB_OK) {
    line = begin_line(path) + ",\"output\":";
    append_json_string(line, output_path);
    line += ",\"format\":";
    append_json_string(line, sub_doc_format_name(sub_doc_detected_format(doc)));
    line += ",\"cue_count\":" + std::to_string(sub_doc_cue_count(doc)) + ",\"dropped\":" + std::to_string(c.dropped);
  } else {
    line = error_members(path, c.error, c.status);
  }
  end_with_warnings(line, doc, parsed.note);
  return {std::move(line), c.status};
}

}  // namespace subparse
