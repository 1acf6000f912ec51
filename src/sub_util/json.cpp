// The result document is written with yyjson's mutable document and writer.
// A store of a million cues would need a tree several times the size of the
// text, so the cues are built and written in batches, each batch a document
// of its own whose array elements are spliced into the one output text; the
// bytes are exactly those of a single document written whole.
#include "sub_util/json.h"

#include <yyjson.h>

#include <cstdlib>
#include <cstring>

#include "sub.h"
#include "sub_util/state.h"
#include "sub_util/utf8.h"

#if YYJSON_VERSION_HEX < 0x000A00
#error "libsub needs yyjson 0.10 or later"
#endif

namespace {

constexpr int kCuesPerBatch = 4096;
// Non-finite numbers are the one thing yyjson refuses to write; written as
// null, one odd font size cannot make the whole document vanish.
constexpr yyjson_write_flag kWriteFlags = YYJSON_WRITE_INF_AND_NAN_AS_NULL;

struct output_text {
  char *data = nullptr;
  size_t len = 0, cap = 0;
  ~output_text() { free(data); }

  bool append(const char *s, size_t n) {
    if (len + n + 1 > cap) {
      size_t bigger = cap ? cap : 4096;
      while (bigger < len + n + 1) bigger *= 2;
      auto *p = static_cast<char *>(realloc(data, bigger));
      if (!p) return false;
      data = p;
      cap = bigger;
    }
    memcpy(data + len, s, n);
    len += n;
    data[len] = '\0';
    return true;
  }
};

struct mut_doc {
  yyjson_mut_doc *doc = yyjson_mut_doc_new(nullptr);
  ~mut_doc() { yyjson_mut_doc_free(doc); }
};

// Writes the value and hands the text to fn(text, len); false on failure.
template <typename Fn>
bool write_value(yyjson_mut_doc *doc, yyjson_mut_val *root, Fn fn) {
  yyjson_mut_doc_set_root(doc, root);
  size_t len = 0;
  char *text = yyjson_mut_write_opts(doc, kWriteFlags, nullptr, &len, nullptr);
  if (!text) return false;
  bool ok = fn(text, len);
  free(text);
  return ok;
}

void add_line(yyjson_mut_doc *doc, yyjson_mut_val *lines, const char *line) {
  if (!line) line = "";
  size_t n = strlen(line);
  if (sub_utf8_valid(line, n)) {
    // The store outlives the document, so the line is referenced, not copied.
    yyjson_mut_arr_add_strn(doc, lines, line, n);
    return;
  }
  auto *repaired = static_cast<char *>(malloc(3 * n));
  if (!repaired) return;
  size_t len = sub_utf8_repair(line, n, repaired);
  yyjson_mut_arr_add_strncpy(doc, lines, repaired, len);
  free(repaired);
}

void add_cue(yyjson_mut_doc *doc, yyjson_mut_val *cues, const sub_cue &cue) {
  yyjson_mut_val *obj = yyjson_mut_obj(doc);
  if (!obj) return;
  yyjson_mut_obj_add_int(doc, obj, "start", cue.start_ms);
  yyjson_mut_obj_add_int(doc, obj, "end", cue.end_ms);
  if (yyjson_mut_val *lines = yyjson_mut_arr(doc)) {
    for (int i = 0; i < cue.lines.count; i++) add_line(doc, lines, cue.lines.items[i]);
    yyjson_mut_obj_add_val(doc, obj, "lines", lines);
  }
  if (cue.is_danmu) {
    yyjson_mut_obj_add_bool(doc, obj, "danmu", true);
    yyjson_mut_obj_add_int(doc, obj, "mode", cue.danmu_mode);
    yyjson_mut_obj_add_uint(doc, obj, "color", cue.danmu_color);
    yyjson_mut_obj_add_real(doc, obj, "fontsize", static_cast<double>(cue.danmu_fontsize));
  }
  yyjson_mut_arr_append(cues, obj);
}

// {"format":NAME,"cues":[ : the document up to its first cue.
bool append_head(output_text &out) {
  mut_doc head;
  if (!head.doc) return false;
  yyjson_mut_val *root = yyjson_mut_obj(head.doc);
  if (!root) return false;
  yyjson_mut_obj_add_str(head.doc, root, "format", sub_format_name(g_sub.detected_format));
  yyjson_mut_val *empty = yyjson_mut_arr(head.doc);
  if (!empty || !yyjson_mut_obj_add_val(head.doc, root, "cues", empty)) return false;
  // Written whole this ends in "[]}"; the cues go between the brackets.
  return write_value(head.doc, root, [&](const char *text, size_t len) { return out.append(text, len - 2); });
}

// The cues [first, last) as array elements, each batch's "[" and "]" cut off.
bool append_batch(output_text &out, int first, int last) {
  mut_doc batch;
  if (!batch.doc) return false;
  yyjson_mut_val *cues = yyjson_mut_arr(batch.doc);
  if (!cues) return false;
  for (int i = first; i < last; i++) add_cue(batch.doc, cues, g_sub.cues[i]);
  if (yyjson_mut_arr_size(cues) == 0) return true;
  return write_value(batch.doc, cues, [&](const char *text, size_t len) {
    if (out.data[out.len - 1] != '[' && !out.append(",", 1)) return false;
    return out.append(text + 1, len - 2);
  });
}

}  // namespace

int sub_build_json() {
  free(g_sub.result_json);
  g_sub.result_json = nullptr;

  output_text out;
  if (!append_head(out)) return -1;
  for (int first = 0; first < g_sub.cue_count; first += kCuesPerBatch) {
    int last = g_sub.cue_count - first > kCuesPerBatch ? first + kCuesPerBatch : g_sub.cue_count;
    if (!append_batch(out, first, last)) return -1;
  }
  if (!out.append("]}", 2)) return -1;
  g_sub.result_json = out.data;
  out.data = nullptr;
  return 0;
}
