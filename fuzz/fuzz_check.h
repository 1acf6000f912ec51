// What must hold after every call into the library, whatever the input: the
// fuzz targets check it after each parse and abort on the first breach, so
// that libFuzzer saves the input.
#pragma once

#include <sub.h>
#include <yyjson.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzzcheck {

// Cross-checks the two views the library gives of its last parse, the accessors and the JSON
// document. check_parse takes the return code of sub_parse, tests the error text, the warnings and
// the index limits, and after a success hands over to check_document, which reads the JSON and
// passes each cue object to check_cue. The checks read the process-wide parse state, so they must
// run before the next sub_parse or sub_clear, with no other thread using it. check_cleared empties
// that state itself and therefore comes last.
[[noreturn]] inline void fail(const char *what, int cue = -1, int line = -1) {
  fprintf(stderr, "invariant broken: %s (cue %d, line %d)\n", what, cue, line);
  abort();
}

// Arguments are evaluated before the call, so a null test needs its own expect ahead of one that
// dereferences the pointer; fail never returns, which makes the later line safe to reach.
inline void expect(bool ok, const char *what, int cue = -1, int line = -1) {
  if (!ok) fail(what, cue, line);
}

// The bytes with every maximal ill-formed UTF-8 subpart replaced by U+FFFD,
// written here independently of the library (WHATWG decoder rules).
// An id from 0 up that the library names (not "auto", not "unknown").
inline bool is_format(int id) { return id >= 0 && strcmp(sub_format_name(id), "unknown") != 0; }

// Walks the input once: a lead byte sets how many continuation bytes are needed and the range of
// the first one. For E2 82 41 the loop stops at 41 with k = 2, writes one U+FFFD for E2 82, and
// reads 41 afresh as "A".
inline std::string repair_utf8(const char *s, size_t n) {
  std::string out;
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
      out += static_cast<char>(c);
      i++;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      // The second byte is narrowed after four lead bytes: E0 and F0 would otherwise admit
      // overlong forms, ED the surrogates, and F4 code points above U+10FFFF.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence, so each becomes a
    // replacement of its own.
    if (need == 0) {
      out += "\xEF\xBF\xBD";
      i++;
      continue;
    }
    size_t k = 1;
    for (; k <= need && i + k < n; k++) {
      unsigned char b = static_cast<unsigned char>(s[i + k]);
      if (b < lo || b > hi) break;
      // Only the second byte can have a narrowed range; later ones take the full 80 to BF.
      lo = 0x80;
      hi = 0xBF;
    }
    if (k == need + 1) {
      out.append(s + i, need + 1);
    } else {
      out += "\xEF\xBF\xBD";  // the valid prefix stands for one replacement
    }
    // k counts the lead and the accepted bytes, not the one that broke the sequence. E0 80 thus
    // gives two replacements: 80 is below A0, k stays 1, and 80 is then judged alone.
    i += k;
  }
  return out;
}

inline void check_error_text() {
  const char *err = sub_last_error();
  expect(err != nullptr, "sub_last_error is null");
  expect(memchr(err, '\0', 512) != nullptr, "sub_last_error not terminated within 512 bytes");
}

inline void check_warnings(bool memory_short) {
  int n = sub_warning_count();
  expect(n >= 0 && n <= 64, "warning count outside 0..64");
  for (int i = 0; i < n; i++) {
    const char *w = sub_warning(i);
    // The count includes a warning whose text could not be allocated, so null is accepted here
    // only when memory was short.
    if (!w && memory_short) continue;
    expect(w != nullptr, "warning is null without an allocation failure", i);
    expect(memchr(w, '\0', 256) != nullptr, "warning longer than 255 bytes", i);
  }
  // With no warnings n is 0, and this also proves that index 0 gives null.
  expect(sub_warning(-1) == nullptr && sub_warning(n) == nullptr, "warning index out of range is not null");
}

inline void check_out_of_range_cue(int i) {
  expect(sub_cue_start_ms(i) == -1 && sub_cue_end_ms(i) == -1, "times of a missing cue are not -1", i);
  expect(sub_cue_line_count(i) == 0 && sub_cue_line(i, 0) == nullptr, "lines of a missing cue", i);
  expect(sub_cue_is_danmu(i) == 0 && sub_cue_danmu_mode(i) == 0 && sub_cue_danmu_color(i) == 0,
         "danmaku fields of a missing cue", i);
  expect(sub_cue_danmu_fontsize(i) == 0.0f, "font size of a missing cue", i);
}

// Every cue through the accessors, checked against the document's cue object.
inline void check_cue(int i, yyjson_val *obj) {
  expect(yyjson_is_obj(obj), "document cue is not an object", i);
  yyjson_val *start = yyjson_obj_get(obj, "start"), *end = yyjson_obj_get(obj, "end");
  expect(yyjson_is_int(start) && yyjson_get_sint(start) == sub_cue_start_ms(i), "document start differs", i);
  expect(yyjson_is_int(end) && yyjson_get_sint(end) == sub_cue_end_ms(i), "document end differs", i);

  int lines = sub_cue_line_count(i);
  expect(lines >= 0, "negative line count", i);
  yyjson_val *arr = yyjson_obj_get(obj, "lines");
  expect(yyjson_is_arr(arr) && yyjson_arr_size(arr) == static_cast<size_t>(lines), "document line count differs", i);
  for (int k = 0; k < lines; k++) {
    const char *line = sub_cue_line(i, k);
    expect(line != nullptr, "line below the line count is null", i, k);
    // The accessor returns the stored bytes, while the document holds U+FFFD for ill-formed ones,
    // so the line is repaired before the two are compared.
    std::string want = repair_utf8(line, strlen(line));
    yyjson_val *s = yyjson_arr_get(arr, static_cast<size_t>(k));
    // The lengths are compared first, which keeps memcmp within both buffers.
    expect(yyjson_is_str(s) && yyjson_get_len(s) == want.size() &&
               memcmp(yyjson_get_str(s), want.data(), want.size()) == 0,
           "document line differs from the repaired accessor line", i, k);
  }
  expect(sub_cue_line(i, -1) == nullptr && sub_cue_line(i, lines) == nullptr, "line index out of range is not null", i);

  int danmu = sub_cue_is_danmu(i);
  yyjson_val *flag = yyjson_obj_get(obj, "danmu");
  if (!danmu) {
    // Three members are start, end and lines; a danmaku cue adds danmu, mode, color and fontsize,
    // which makes seven.
    expect(flag == nullptr && yyjson_obj_size(obj) == 3, "ordinary cue carries danmaku members", i);
    return;
  }
  expect(yyjson_is_true(flag) && yyjson_obj_size(obj) == 7, "danmaku cue lacks its members", i);
  expect(sub_cue_danmu_color(i) <= 0xFFFFFFu, "danmaku colour above 24 bits", i);
  // Widened before adding, since a start near the int limit would overflow. A start of 2147482000
  // gives 2147485000, so the expected end is capped at 2147483647.
  long long end_ms = static_cast<long long>(sub_cue_start_ms(i)) + 3000;
  expect(sub_cue_end_ms(i) == (end_ms > 2147483647 ? 2147483647 : end_ms), "danmaku does not last 3000 ms", i);
  if (sub_detected_format() == SUB_FORMAT_ACFUN) expect(sub_cue_start_ms(i) >= 0, "negative AcFun start", i);
  yyjson_val *mode = yyjson_obj_get(obj, "mode"), *color = yyjson_obj_get(obj, "color");
  expect(yyjson_is_int(mode) && yyjson_get_sint(mode) == sub_cue_danmu_mode(i), "document mode differs", i);
  expect(yyjson_is_int(color) && yyjson_get_uint(color) == sub_cue_danmu_color(i), "document colour differs", i);
  double size = static_cast<double>(sub_cue_danmu_fontsize(i));
  yyjson_val *fs = yyjson_obj_get(obj, "fontsize");
  // JSON has no infinity or NaN, so such a size must appear as null.
  if (std::isfinite(size))
    expect(yyjson_is_num(fs) && yyjson_get_num(fs) == size, "document font size differs", i);
  else
    expect(yyjson_is_null(fs), "non-finite font size is not null", i);
}

inline void check_document(int cues) {
  const char *json = sub_result_json();
  expect(json != nullptr, "sub_result_json is null");
  // "{}" is the static text for a missing document; it is valid JSON, so it is ruled out by name.
  expect(strcmp(json, "{}") != 0, "no document after a successful parse");
  yyjson_doc *doc = yyjson_read(json, strlen(json), 0);
  expect(doc != nullptr, "the document is not valid JSON");
  yyjson_val *root = yyjson_doc_get_root(doc);
  expect(yyjson_is_obj(root) && yyjson_obj_size(root) == 2, "document root is not a two-member object");
  yyjson_val *format = yyjson_obj_get(root, "format");
  expect(yyjson_is_str(format) && strcmp(yyjson_get_str(format), sub_format_name(sub_detected_format())) == 0,
         "document format differs from the detected format");
  yyjson_val *arr = yyjson_obj_get(root, "cues");
  expect(yyjson_is_arr(arr) && yyjson_arr_size(arr) == static_cast<size_t>(cues), "document cue count differs");
  size_t idx, max;
  yyjson_val *obj;
  yyjson_arr_foreach(arr, idx, max, obj) check_cue(static_cast<int>(idx), obj);
  yyjson_doc_free(doc);
}

// The state after sub_parse(format) returned rc. With memory_short some
// allocations may have failed: the parse may then end with SUB_ERR_NOMEM, a
// warning may be null, and a successful parse may lack its document.
inline void check_parse(int format, int rc, bool memory_short = false) {
  check_error_text();
  check_warnings(memory_short);
  int cues = sub_cue_count();
  check_out_of_range_cue(-1);
  // The count itself is the first index past the end; after a failed parse it is 0, so this covers
  // an empty state too.
  check_out_of_range_cue(cues);
  // SUB_ERR_FORMAT is not accepted, so callers must have passed a valid format id or
  // SUB_FORMAT_AUTO.
  expect(rc == SUB_OK || rc == SUB_ERR_ENCODING || rc == SUB_ERR_NO_CUES || rc == SUB_ERR_EMPTY ||
             (memory_short && rc == SUB_ERR_NOMEM),
         "unexpected return code");
  if (rc != SUB_OK) {
    expect(cues == 0, "cues left after a failed parse");
    expect(sub_detected_format() == -1, "detected format set after a failed parse");
    expect(strcmp(sub_result_json(), "{}") == 0, "document left after a failed parse");
    if (rc == SUB_ERR_NO_CUES) expect(sub_last_error()[0] != '\0', "no message for a parse without cues");
    if (rc == SUB_ERR_NOMEM) expect(sub_last_error()[0] == '\0', "a message after running out of memory");
    return;
  }
  int detected = sub_detected_format();
  expect(is_format(detected), "detected format is no format id");
  if (format != SUB_FORMAT_AUTO) {
    // A named format is final except for these two retries: MicroDVD read again as SubViewer, and
    // YouTube XML as Bilibili.
    bool retried = (format == SUB_FORMAT_MICRODVD && detected == SUB_FORMAT_SUBVIEWER) ||
                   (format == SUB_FORMAT_YTXML && detected == SUB_FORMAT_BILIBILI);
    expect(detected == format || retried, "detected format is neither the requested one nor its retry");
  }
  expect(cues > 0, "successful parse without cues");
  // The document is written on the first request after a parse, so this call may itself run out of
  // memory although the cues are intact.
  if (memory_short && strcmp(sub_result_json(), "{}") == 0) return;
  check_document(cues);
}

// After sub_clear the state is empty again.
inline void check_cleared() {
  // Invalidates each borrowed cue line, warning and document pointer, so nothing taken from the
  // accessors earlier may be used after this.
  sub_clear();
  expect(sub_cue_count() == 0 && sub_warning_count() == 0 && sub_detected_format() == -1,
         "state not empty after clear");
  expect(sub_last_error()[0] == '\0' && strcmp(sub_result_json(), "{}") == 0, "texts not empty after clear");
}

}  // namespace fuzzcheck
