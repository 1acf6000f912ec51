// The converters' C interface (include/sub_convert.h): documents of
// libsubdoc seen through the converters' cue view.
#include <cstdlib>
#include <cstring>

#include "sub_convert.h"
#include "sub_convert/convert.h"
#include "sub_util/strings.h"

namespace {

// Borrows the document and keeps no text of its own: a line is handed out as the pointer and size
// the document reports. The view must therefore not outlive the document, which holds here because
// the entry points build it as a temporary for a single call.
class doc_view : public conv_cue_view {
 public:
  explicit doc_view(const sub_doc *doc) : doc_(doc) {}
  int source_format() const override { return sub_doc_detected_format(doc_); }
  int cue_count() const override { return sub_doc_cue_count(doc_); }
  int start_ms(int i) const override { return sub_doc_cue_start_ms(doc_, i); }
  int end_ms(int i) const override { return sub_doc_cue_end_ms(doc_, i); }
  int line_count(int i) const override { return sub_doc_cue_line_count(doc_, i); }
  std::string_view line(int i, int k) const override {
    const char *text = sub_doc_cue_line(doc_, i, k);
    return text ? std::string_view(text, sub_doc_cue_line_size(doc_, i, k)) : std::string_view();
  }
  conv_danmaku danmaku(int i) const override {
    if (!sub_doc_cue_is_danmu(doc_, i)) return {false, 0, 0, 0};  // asked of every cue: most are not
    return {true, sub_doc_cue_danmu_mode(doc_, i), sub_doc_cue_danmu_color(doc_, i),
            sub_doc_cue_danmu_fontsize(doc_, i)};
  }

 private:
  const sub_doc *doc_;
};

// 0 counts as not set, so the default stays in force. NaN fails both comparisons and is turned
// away the same way.
bool in_unit_range(float v) { return v > 0 && v <= 1; }

// Starts from the defaults and takes over only values in range, so a zeroed struct, like a null
// pointer, gives the defaults throughout. shift_ms is taken as it stands, negative included.
// font_name is a view of the host's string, which has to live as long as the result is used.
conv_options options_from(const sub_convert_options *o) {
  conv_options c = conv_options_defaults();
  if (!o) return c;
  c.shift_ms = o->shift_ms;
  // The canvas is taken as a pair: 1280 by 0 keeps both defaults, since one host dimension beside
  // one default would distort the aspect ratio.
  if (o->play_res_x > 0 && o->play_res_y > 0) {
    c.play_res_x = o->play_res_x;
    c.play_res_y = o->play_res_y;
  }
  if (o->font_name && *o->font_name) c.font_name = o->font_name;
  if (o->font_size > 0 && o->font_size < 10000) c.font_size = o->font_size;
  // Must stay above 0, as the danmaku layout divides by it to get a comment's speed.
  if (o->scroll_ms > 0) c.scroll_ms = o->scroll_ms;
  if (o->hold_ms > 0) c.hold_ms = o->hold_ms;
  if (in_unit_range(o->opacity)) c.opacity = o->opacity;
  if (in_unit_range(o->lane_fill)) c.lane_fill = o->lane_fill;
  return c;
}

bool valid_cue(const sub_doc *doc, int cue) { return doc && cue >= 0 && cue < sub_doc_cue_count(doc); }

struct target_name {
  const char *name;
  int id;
};
constexpr target_name kTargetNames[] = {
    {"srt", SUB_CONVERT_SRT}, {"vtt", SUB_CONVERT_VTT},   {"webvtt", SUB_CONVERT_VTT}, {"ass", SUB_CONVERT_ASS},
    {"lrc", SUB_CONVERT_LRC}, {"json", SUB_CONVERT_JSON}, {"text", SUB_CONVERT_TEXT},  {"txt", SUB_CONVERT_TEXT},
};

// The styled cue packed into one block: the header, the spans, then every
// text and font name with its NUL.
sub_convert_cue *pack(const conv_styled_cue &cue) {
  // This pass must count exactly the bytes the storing pass writes. One run "Hi" without a font
  // needs the header, one span and 3 characters; a font name "Arial" would add 6.
  size_t bytes = sizeof(sub_convert_cue) + cue.run_count() * sizeof(sub_convert_span);
  for (size_t r = 0; r < cue.run_count(); r++) {
    const conv_run &run = cue.run(r);
    bytes += run.len + 1 + (run.style.font_len ? run.style.font_len + 1 : 0);
  }
  void *block = malloc(bytes);
  if (!block) return nullptr;
  auto *out = static_cast<sub_convert_cue *>(block);
  auto *spans = reinterpret_cast<sub_convert_span *>(out + 1);
  char *chars = reinterpret_cast<char *>(spans + cue.run_count());
  // Copies one string to the next free place, ends it with a NUL and moves chars past it. The
  // returned pointer lies inside the block, so it is valid until the block is freed.
  auto store = [&chars](std::string_view s) {
    char *at = chars;
    memcpy(at, s.data(), s.size());
    at[s.size()] = '\0';
    chars += s.size() + 1;
    return at;
  };
  for (size_t r = 0; r < cue.run_count(); r++) {
    const conv_run &run = cue.run(r);
    sub_convert_span &s = spans[r];
    s.line = static_cast<int>(run.line);
    s.len = run.len;
    s.text = store(cue.text(run));
    s.flags = run.style.flags;
    s.has_color = run.style.has_color;
    s.color = run.style.has_color ? run.style.color : 0;
    s.font = run.style.font_len ? store(cue.font(run.style)) : nullptr;
    s.size = run.style.size;
  }
  const conv_placement &p = cue.placement();
  out->line_count = cue.line_count();
  out->span_count = static_cast<int>(cue.run_count());
  out->spans = spans;
  out->align = p.align;
  out->has_pos = p.has_pos;
  out->pos_x = p.has_pos ? p.x : 0;
  out->pos_y = p.has_pos ? p.y : 0;
  return out;
}

// sub_doc_convert casts the host's id straight to conv_target and checks only the two ends of the
// range, so both lists must keep the same order.
static_assert(static_cast<int>(conv_target::srt) == SUB_CONVERT_SRT &&
                  static_cast<int>(conv_target::vtt) == SUB_CONVERT_VTT &&
                  static_cast<int>(conv_target::ass) == SUB_CONVERT_ASS &&
                  static_cast<int>(conv_target::lrc) == SUB_CONVERT_LRC &&
                  static_cast<int>(conv_target::json) == SUB_CONVERT_JSON &&
                  static_cast<int>(conv_target::text) == SUB_CONVERT_TEXT,
              "the public target ids are the writers' order");
static_assert(SUB_STYLE_ITALIC == CONV_ITALIC && SUB_STYLE_BOLD == CONV_BOLD && SUB_STYLE_UNDERLINE == CONV_UNDERLINE &&
                  SUB_STYLE_STRIKE == CONV_STRIKE,
              "span flags are the model's");

}  // namespace

extern "C" {

// The -1 for a null or unknown name lies below SUB_CONVERT_SRT, which is 0, so sub_doc_convert
// rejects it if it is passed on unchecked.
SUB_API int sub_convert_target(const char *name) SUB_NOEXCEPT {
  if (!name) return -1;
  for (const target_name &t : kTargetNames)
    if (sub_str_ieq(name, t.name)) return t.id;
  return -1;
}

SUB_API char *sub_doc_convert(const sub_doc *doc, int target, const sub_convert_options *options, size_t *len,
                              int *dropped) SUB_NOEXCEPT {
  if (len) *len = 0;
  if (dropped) *dropped = 0;
  if (!doc || target < SUB_CONVERT_SRT || target > SUB_CONVERT_TEXT) return nullptr;
  conv_buffer out;
  // The view and the options are temporaries that live until conv_write returns. After a failure
  // the count may cover only part of the cues, so it is reset.
  if (!conv_write(static_cast<conv_target>(target), doc_view(doc), options_from(options), out, dropped)) {
    if (dropped) *dropped = 0;
    return nullptr;
  }
  return out.release(len);
}

SUB_API char *sub_doc_cue_plain_text(const sub_doc *doc, int cue, size_t *len) SUB_NOEXCEPT {
  if (len) *len = 0;
  if (!valid_cue(doc, cue)) return nullptr;
  conv_buffer out;
  if (!conv_plain_text(doc_view(doc), cue, out)) return nullptr;
  return out.release(len);
}

// A cue with nothing but blank lines still gives a block, with span_count 0; null means a bad
// index or no memory.
SUB_API sub_convert_cue *sub_doc_cue_styled(const sub_doc *doc, int cue) SUB_NOEXCEPT {
  if (!valid_cue(doc, cue)) return nullptr;
  conv_styled_cue styled;
  if (!styled.read(doc_view(doc), cue)) return nullptr;
  return pack(styled);
}

// One free is enough, because the spans and strings share the header's block.
SUB_API void sub_convert_cue_free(sub_convert_cue *cue) SUB_NOEXCEPT { free(cue); }

SUB_API void sub_convert_free(void *text) SUB_NOEXCEPT { free(text); }

}  // extern "C"
