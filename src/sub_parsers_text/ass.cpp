// ASS/SSA: not read yet; the registry entry reports the format's failure so
// that the driver's retries and fallback order see it like any other parser.
#include <cstddef>

#include "sub.h"
#include "sub_api/registry.h"
#include "sub_util/state.h"

int sub_parse_ass(const char *, size_t) {
  sub_set_error("no ASS cues");
  return SUB_ERR_NO_CUES;
}

extern const sub_format_desc sub_format_ass = {
    SUB_FORMAT_ASS, "ass", sub_parse_ass, {"ASS: no [Events] section", "ASS: missing Format line", "ASS: Format missing Start/End/Text", "no ASS cues"}, {".ass", ".ssa"}};
