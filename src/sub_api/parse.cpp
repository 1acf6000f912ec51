// The parse driver: reset, decode, settle the format, run its parser. It
// works on the current state; sub_parse points it at the process-wide one.
#include "sub_api/parse.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "sub.h"
#include "sub_api/detect.h"
#include "sub_api/registry.h"
#include "sub_util/json.h"
#include "sub_util/state.h"

namespace {

// Tried when no content rule matches, and after the matching formats fail.
// SRT comes last: its arrow rule is the loosest.
constexpr int kFallbackOrder[] = {
    SUB_FORMAT_VTT,   SUB_FORMAT_ASS, SUB_FORMAT_SAMI,     SUB_FORMAT_SUBVIEWER, SUB_FORMAT_BILIBILI, SUB_FORMAT_TTML,
    SUB_FORMAT_YTXML, SUB_FORMAT_LRC, SUB_FORMAT_MICRODVD, SUB_FORMAT_ACFUN,     SUB_FORMAT_SRT,
};
static_assert(sub_names_each_format_once(kFallbackOrder, [](int id) { return id; }),
              "the fallback order names every format of the registry once");
// Each format runs at most once in a parse, and each run is recorded.
static_assert(SUB_FORMAT_COUNT <= SUB_MAX_ATTEMPTS);

// A failed request for these formats is read once more as the format that
// shares their look: frame-numbered lines as SubViewer, XML as danmaku.
int retry_format(int id) {
  if (id == SUB_FORMAT_MICRODVD) return SUB_FORMAT_SUBVIEWER;
  if (id == SUB_FORMAT_YTXML) return SUB_FORMAT_BILIBILI;
  return -1;
}

// The format id parsed the text. No parser reads the text after this, so
// the cue lines kept in it get their NUL now; the text then lives as long
// as the cues. The document is written when a host first asks for it (many
// read only the accessors).
int succeed(int id) {
  sub_state &st = sub_cur();
  st.detected_format = id;
  sub_cues_terminate_views();
  st.json_pending = true;
  return SUB_OK;
}

// Every failure leaves the same state, whichever parser failed and how far
// it got: no cues, no format, no document; running out of memory carries no
// message, not even one a parser set before.
int fail(int rc) {
  sub_state &st = sub_cur();
  sub_cues_discard();
  st.detected_format = -1;
  if (rc == SUB_ERR_NOMEM) st.error[0] = '\0';
  return rc;
}

int finish(int rc, int id) { return rc == SUB_OK ? succeed(id) : fail(rc); }

// Runs the parser of a registered id and records the run. A parser that is
// the text's last reader may read it in place, when it has a way to. Its
// code is made SUB_ERR_NOMEM when anything it stored or needed could not be
// allocated: a parse never succeeds with part of the file.
int run(int id, bool last_reader) {
  const sub_format_desc *format = sub_format_find(id);
  sub_state &st = sub_cur();
  bool in_place = last_reader && format->parse_in_place;
  int rc = in_place ? format->parse_in_place(st.text, st.text_len) : format->parse(st.text, st.text_len);
  // What the decoder learnt of the text no longer holds once it is rewritten.
  if (in_place) st.text_strict_utf8 = st.text_nul_free = false;
  if (st.out_of_memory) rc = SUB_ERR_NOMEM;
  sub_attempt_record(id, rc);
  return rc;
}

// A format the host named or detection chose: its parser, then its retry.
// On a failed first try the retry starts from an empty cue store but keeps
// the first parser's error text. A format the host named that has no retry
// is the last reader of the text. Memory running out ends the parse at once.
int parse_as(int id, bool tried[SUB_FORMAT_COUNT]) {
  if (tried) tried[id] = true;
  int rc = run(id, !tried && retry_format(id) < 0);
  int retry = retry_format(id);
  if (rc == SUB_OK || rc == SUB_ERR_NOMEM || retry < 0) return finish(rc, id);
  sub_cues_discard();
  if (tried) tried[retry] = true;
  return finish(run(retry, false), retry);
}

// One more format in automatic mode, from a clean cue store and error text;
// only a try that yields cues counts.
int try_fallback(int id) {
  sub_cues_discard();
  sub_cur().error[0] = '\0';
  int rc = run(id, false);
  return rc == SUB_OK && sub_cur().cue_count == 0 ? SUB_ERR_NO_CUES : rc;
}

// Automatic mode: the first matching content rule, then the other formats
// whose rules match, then the rest of the fallback order, each at most once.
// Memory running out in any of them ends the parse as it would for a format
// the host named.
int parse_auto(const char *data, size_t len) {
  int candidates[SUB_FORMAT_COUNT];
  int count = sub_detect_candidates(data, len, candidates);
  bool tried[SUB_FORMAT_COUNT] = {};
  if (count > 0) {
    int rc = parse_as(candidates[0], tried);
    if (rc == SUB_OK || rc == SUB_ERR_NOMEM) return rc;
  }
  int order[2 * SUB_FORMAT_COUNT];
  int n = 0;
  for (int i = 1; i < count; i++) order[n++] = candidates[i];
  for (int id : kFallbackOrder) order[n++] = id;
  for (int i = 0; i < n; i++) {
    if (tried[order[i]]) continue;
    tried[order[i]] = true;
    int rc = try_fallback(order[i]);
    if (rc != SUB_ERR_NO_CUES) return finish(rc, order[i]);
  }
  fail(SUB_ERR_NO_CUES);
  sub_set_error("all parsers failed");
  return SUB_ERR_NO_CUES;
}

// Arguments that point into what the previous parse left (its document, a
// cue line, a warning, the error text) are copied before the reset frees or
// clears that memory, so that they parse as a copy of them would.
class argument_copy {
 public:
  ~argument_copy() { free(copy_); }
  // False when the copy could not be allocated.
  bool take(const char *&p, size_t n) {
    if (!p || !sub_state_holds(p, n)) return true;
    copy_ = static_cast<char *>(malloc(n ? n : 1));
    if (!copy_) return false;
    memcpy(copy_, p, n);
    p = copy_;
    return true;
  }

 private:
  char *copy_ = nullptr;
};

}  // namespace

int sub_parse_current(const char *data, size_t len, int format, const char *encoding, sub_encoding_guess_fn guess) {
  argument_copy input, name;
  bool copied = input.take(data, len) && name.take(encoding, encoding ? strlen(encoding) + 1 : 0);
  sub_state_begin_parse();
  if (!copied) return SUB_ERR_NOMEM;
  if (!data || len == 0) {
    sub_set_error("empty buffer");
    return SUB_ERR_EMPTY;
  }
  int rc = sub_decode_to_utf8(data, len, encoding, guess);
  if (rc != SUB_OK) return rc;
  if (format == SUB_FORMAT_AUTO) return parse_auto(data, len);
  if (!sub_format_find(format)) return SUB_ERR_FORMAT;
  return parse_as(format, nullptr);
}

void sub_write_pending_json(sub_state &st) {
  if (!st.json_pending) return;
  st.json_pending = false;
  sub_build_json(st, sub_format_name(st.detected_format));
}

extern "C" SUB_API int sub_parse(const char *data, size_t len, int format, const char *encoding) noexcept {
  sub_state_scope scope(&g_sub);
  return sub_parse_current(data, len, format, encoding, nullptr);
}
