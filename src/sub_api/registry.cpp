/*
 * Turns format ids into descriptors and names by indexing the registry table directly.
 */
#include "sub_api/registry.h"

#include "sub.h"

const sub_format_desc *sub_format_find(int id) {
  // As unsigned, -1 becomes a huge value, so one comparison rejects negative ids too.
  if (static_cast<unsigned>(id) >= static_cast<unsigned>(SUB_FORMAT_COUNT)) return nullptr;
  return kSubFormats[id].desc;
}

extern "C" SUB_API const char *sub_format_name(int format) noexcept {
  if (format == SUB_FORMAT_AUTO) return "auto";
  const sub_format_desc *desc = sub_format_find(format);
  return desc ? desc->name : "unknown";
}
