// TTML/DFXP: not read yet; the registry entry reports the format's failure so
// that the driver's retries and fallback order see it like any other parser.
#include <cstddef>

#include "sub.h"
#include "sub_api/registry.h"
#include "sub_util/state.h"

int sub_parse_ttml(const char *, size_t) {
  sub_set_error("no TTML cues");
  return SUB_ERR_NO_CUES;
}

extern const sub_format_desc sub_format_ttml = {
    SUB_FORMAT_TTML, "ttml", sub_parse_ttml, {"no TTML cues"}, {".ttml", ".dfxp"}};
