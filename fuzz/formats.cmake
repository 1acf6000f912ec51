# The format ids of the public header, one sub_parse fuzz target each:
# SUB_FUZZ_FORMATS holds their names in lower case (auto, srt, ...) and
# SUB_FUZZ_FORMAT_IDS the ids in the same order.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/sub.h SUB_FUZZ_FORMAT_DEFINES
     REGEX "^#define SUB_FORMAT_[A-Z0-9]+ +\\(?-?[0-9]+\\)?$")
set(SUB_FUZZ_FORMATS)
set(SUB_FUZZ_FORMAT_IDS)
foreach(define ${SUB_FUZZ_FORMAT_DEFINES})
  string(REGEX REPLACE "^#define SUB_FORMAT_([A-Z0-9]+) +\\(?(-?[0-9]+)\\)?$" "\\1;\\2" name_and_id "${define}")
  list(GET name_and_id 0 format)
  list(GET name_and_id 1 id)
  string(TOLOWER ${format} format)
  list(APPEND SUB_FUZZ_FORMATS ${format})
  list(APPEND SUB_FUZZ_FORMAT_IDS ${id})
endforeach()
