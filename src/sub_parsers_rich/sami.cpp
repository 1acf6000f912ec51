// SAMI: not read yet; the registry entry reports the format's failure so
// that the driver's retries and fallback order see it like any other parser.
#include <cstddef>

#include "sub.h"
#include "sub_api/registry.h"
#include "sub_util/state.h"

int sub_parse_sami(const char *, size_t) {
  sub_set_error("no SAMI cues");
  return SUB_ERR_NO_CUES;
}

extern const sub_format_desc sub_format_sami = {
    SUB_FORMAT_SAMI, "sami", sub_parse_sami, {"SAMI: no <SYNC", "no SAMI cues"}, {".smi", ".sami"}};
