#include "sub_api/registry.h"

#include "sub.h"
#include "sub_util/state.h"

namespace {

// Indexed by id.
const sub_format_desc *const kFormats[SUB_FORMAT_COUNT] = {
    &sub_format_srt,   &sub_format_vtt, &sub_format_ass,  &sub_format_microdvd, &sub_format_subviewer, &sub_format_ttml,
    &sub_format_ytxml, &sub_format_lrc, &sub_format_sami, &sub_format_bilibili, &sub_format_acfun,
};

}  // namespace

int sub_parser_failed(const char *message) {
  sub_set_error("%s", message);
  return SUB_ERR_NO_CUES;
}

int sub_parser_done(bool found, int format_id, const char *no_cues_message) {
  if (!found) return sub_parser_failed(no_cues_message);
  g_sub.detected_format = format_id;
  return SUB_OK;
}

const sub_format_desc *sub_format_find(int id) {
  if (static_cast<unsigned>(id) >= static_cast<unsigned>(SUB_FORMAT_COUNT)) return nullptr;
  return kFormats[id];
}

int call_parser(int id, const char *text, size_t text_len) {
  const sub_format_desc *format = sub_format_find(id);
  if (!format) return SUB_ERR_FORMAT;
  return format->parse(text, text_len);
}

extern "C" SUB_API const char *sub_format_name(int format) noexcept {
  if (format == SUB_FORMAT_AUTO) return "auto";
  const sub_format_desc *desc = sub_format_find(format);
  return desc ? desc->name : "unknown";
}
