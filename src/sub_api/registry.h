// The format registry: the one list of formats. A format is added with its
// descriptor's declaration and one line of the table; everything else that
// depends on the set of formats (the count, detection's rules, the fallback
// order) is derived from the table or checked against it when compiling.
#pragma once

#include <cstddef>
#include <iterator>

#include "sub.h"
#include "sub_util/format_desc.h"

extern const sub_format_desc sub_format_srt;
extern const sub_format_desc sub_format_vtt;
extern const sub_format_desc sub_format_ass;
extern const sub_format_desc sub_format_microdvd;
extern const sub_format_desc sub_format_subviewer;
extern const sub_format_desc sub_format_ttml;
extern const sub_format_desc sub_format_ytxml;
extern const sub_format_desc sub_format_lrc;
extern const sub_format_desc sub_format_sami;
extern const sub_format_desc sub_format_bilibili;
extern const sub_format_desc sub_format_acfun;

struct sub_format_entry {
  int id;  // its SUB_FORMAT_* id, which is also its position in the table
  const sub_format_desc *desc;
};

inline constexpr sub_format_entry kSubFormats[] = {
    {SUB_FORMAT_SRT, &sub_format_srt},
    {SUB_FORMAT_VTT, &sub_format_vtt},
    {SUB_FORMAT_ASS, &sub_format_ass},
    {SUB_FORMAT_MICRODVD, &sub_format_microdvd},
    {SUB_FORMAT_SUBVIEWER, &sub_format_subviewer},
    {SUB_FORMAT_TTML, &sub_format_ttml},
    {SUB_FORMAT_YTXML, &sub_format_ytxml},
    {SUB_FORMAT_LRC, &sub_format_lrc},
    {SUB_FORMAT_SAMI, &sub_format_sami},
    {SUB_FORMAT_BILIBILI, &sub_format_bilibili},
    {SUB_FORMAT_ACFUN, &sub_format_acfun},
};

constexpr int SUB_FORMAT_COUNT = static_cast<int>(std::size(kSubFormats));

constexpr bool sub_registry_in_id_order() {
  for (int i = 0; i < SUB_FORMAT_COUNT; i++)
    if (kSubFormats[i].id != i) return false;
  return true;
}
static_assert(sub_registry_in_id_order(), "the registry lists the formats in id order, from 0");

// True when ids holds every format id exactly once, and nothing else. Lists
// that must name each format (the fallback order, detection's rules) are
// checked with it when compiling.
template <typename Entry, size_t N, typename IdOf>
constexpr bool sub_names_each_format_once(const Entry (&entries)[N], IdOf id_of) {
  if (N != static_cast<size_t>(SUB_FORMAT_COUNT)) return false;
  bool seen[N] = {};
  for (const Entry &e : entries) {
    int id = id_of(e);
    if (id < 0 || id >= SUB_FORMAT_COUNT || seen[id]) return false;
    seen[id] = true;
  }
  return true;
}

// The descriptor of an id from 0 to SUB_FORMAT_COUNT - 1, else null.
const sub_format_desc *sub_format_find(int id);
