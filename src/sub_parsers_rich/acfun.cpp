// AcFun JSON danmaku: not read yet; the registry entry reports the format's failure so
// that the driver's retries and fallback order see it like any other parser.
#include <cstddef>

#include "sub.h"
#include "sub_api/registry.h"
#include "sub_util/state.h"

int sub_parse_acfun(const char *, size_t) {
  sub_set_error("no Acfun danmaku");
  return SUB_ERR_NO_CUES;
}

extern const sub_format_desc sub_format_acfun = {
    SUB_FORMAT_ACFUN, "acfun", sub_parse_acfun, {"Acfun: invalid JSON", "no Acfun danmaku"}, {".json"}};
