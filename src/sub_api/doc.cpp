// The document interface: each parse into a state of its own, which the
// host owns. The parse points its thread's current state at the document
// for its duration, so the core is the same as libsub.so's.
#include <atomic>
#include <cstdint>
#include <new>

#include "sub_api/parse.h"
#include "sub_api/readers.h"
#include "sub_doc.h"
#include "sub_util/guess.h"
#include "sub_util/state.h"

// A document's JSON text is written by the first reader that asks for it;
// readers asking meanwhile wait until it is there.
enum json_stage : uint8_t { kJsonUnwritten, kJsonWriting, kJsonWritten };

struct sub_doc {
  sub_state state = sub_state_empty();
  int status = SUB_OK;
  std::atomic<uint8_t> json = kJsonUnwritten;
};

namespace {

// What a null document reads as: empty, failed.
constexpr sub_state kNoState = sub_state_empty();

const sub_state &state_of(const sub_doc *doc) { return doc ? doc->state : kNoState; }

// The document's state with its JSON text written. Documents are never
// const objects (sub_doc_parse makes them), so the first reader may write
// the text through a pointer the host holds as const.
const sub_state &state_with_json(const sub_doc *doc) {
  if (!doc) return kNoState;
  auto *d = const_cast<sub_doc *>(doc);
  uint8_t stage = d->json.load(std::memory_order_acquire);
  if (stage == kJsonUnwritten && d->json.compare_exchange_strong(stage, kJsonWriting, std::memory_order_acquire)) {
    sub_write_pending_json(d->state);
    d->json.store(kJsonWritten, std::memory_order_release);
    d->json.notify_all();
    return d->state;
  }
  while (stage != kJsonWritten) {
    d->json.wait(stage, std::memory_order_acquire);
    stage = d->json.load(std::memory_order_acquire);
  }
  return d->state;
}

const sub_attempt *attempt_at(const sub_doc *doc, int index) {
  if (!doc || index < 0 || index >= doc->state.attempt_count) return nullptr;
  return &doc->state.attempts[index];
}

}  // namespace

extern "C" {

SUB_API sub_doc *sub_doc_parse(const char *data, size_t len, int format, const char *encoding,
                               unsigned flags) noexcept {
  auto *doc = new (std::nothrow) sub_doc;
  if (!doc) return nullptr;
  sub_state_scope scope(&doc->state);
  sub_encoding_guess_fn guess = (flags & SUB_DOC_GUESS_ENCODING) ? sub_guess_encoding : nullptr;
  doc->status = sub_parse_current(data, len, format, encoding, guess);
  // What a parser that failed before the last one used is kept for another
  // parse of the same state, which a document never has.
  sub_state_drop_spares(doc->state);
  return doc;
}

SUB_API void sub_doc_free(sub_doc *doc) noexcept {
  if (!doc) return;
  sub_state_release(doc->state);
  delete doc;
}

SUB_API int sub_doc_status(const sub_doc *doc) noexcept { return doc ? doc->status : SUB_ERR_NOMEM; }

SUB_API int sub_doc_cue_count(const sub_doc *doc) noexcept { return state_of(doc).cue_count; }

SUB_API int sub_doc_cue_start_ms(const sub_doc *doc, int cue) noexcept {
  return sub_read::start_ms(state_of(doc), cue);
}

SUB_API int sub_doc_cue_end_ms(const sub_doc *doc, int cue) noexcept { return sub_read::end_ms(state_of(doc), cue); }

SUB_API int sub_doc_cue_line_count(const sub_doc *doc, int cue) noexcept {
  return sub_read::line_count(state_of(doc), cue);
}

SUB_API const char *sub_doc_cue_line(const sub_doc *doc, int cue, int line) noexcept {
  return sub_read::line_text(state_of(doc), cue, line);
}

SUB_API size_t sub_doc_cue_line_size(const sub_doc *doc, int cue, int line) noexcept {
  return sub_read::line_size(state_of(doc), cue, line);
}

SUB_API int sub_doc_cue_is_danmu(const sub_doc *doc, int cue) noexcept {
  return sub_read::is_danmu(state_of(doc), cue);
}

SUB_API int sub_doc_cue_danmu_mode(const sub_doc *doc, int cue) noexcept {
  return sub_read::danmu_mode(state_of(doc), cue);
}

SUB_API unsigned int sub_doc_cue_danmu_color(const sub_doc *doc, int cue) noexcept {
  return sub_read::danmu_color(state_of(doc), cue);
}

SUB_API float sub_doc_cue_danmu_fontsize(const sub_doc *doc, int cue) noexcept {
  return sub_read::danmu_fontsize(state_of(doc), cue);
}

SUB_API const char *sub_doc_last_error(const sub_doc *doc) noexcept { return state_of(doc).error; }

SUB_API int sub_doc_warning_count(const sub_doc *doc) noexcept { return state_of(doc).warning_count; }

SUB_API const char *sub_doc_warning(const sub_doc *doc, int index) noexcept {
  return sub_read::warning(state_of(doc), index);
}

SUB_API int sub_doc_detected_format(const sub_doc *doc) noexcept { return state_of(doc).detected_format; }

SUB_API const char *sub_doc_result_json(const sub_doc *doc) noexcept {
  return sub_read::result_json(state_with_json(doc));
}

SUB_API size_t sub_doc_result_json_size(const sub_doc *doc) noexcept {
  return sub_read::result_json_size(state_with_json(doc));
}

SUB_API int sub_doc_attempt_count(const sub_doc *doc) noexcept { return doc ? doc->state.attempt_count : 0; }

SUB_API int sub_doc_attempt_format(const sub_doc *doc, int index) noexcept {
  const sub_attempt *a = attempt_at(doc, index);
  return a ? a->format : -1;
}

SUB_API int sub_doc_attempt_status(const sub_doc *doc, int index) noexcept {
  const sub_attempt *a = attempt_at(doc, index);
  return a ? a->status : -1;
}

SUB_API const char *sub_doc_attempt_message(const sub_doc *doc, int index) noexcept {
  const sub_attempt *a = attempt_at(doc, index);
  return a ? a->message : nullptr;
}

SUB_API int sub_doc_detect_format(const char *data, size_t len, const char *filename) noexcept {
  return sub_detect_format(data, len, filename);
}

SUB_API const char *sub_doc_format_name(int format) noexcept { return sub_format_name(format); }

SUB_API int sub_doc_can_guess_encoding(void) noexcept { return sub_can_guess_encoding() ? 1 : 0; }

}  // extern "C"
