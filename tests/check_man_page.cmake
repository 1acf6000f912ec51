# The man page documents every exit status that subparse --help lists, with
# the same words.
execute_process(COMMAND ${SUBPARSE} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "subparse --help exited ${rc}")
endif()
file(READ ${MAN_PAGE} man)
string(REGEX REPLACE "\\\\f[BIR]" "" man "${man}")  # help2man sets options in bold
string(REGEX REPLACE ";" "," help "${help}")  # rows become list items below
string(REGEX MATCHALL "\n  [0-9]+ +[^\n]+" statuses "${help}")
list(LENGTH statuses count)
if(count LESS 10)
  message(FATAL_ERROR "--help lists ${count} exit statuses:\n${help}")
endif()
string(REPLACE ";" "," man "${man}")
foreach(row IN LISTS statuses)
  string(REGEX MATCH "^\n  ([0-9]+) +(.*)$" matched "${row}")
  set(status ${CMAKE_MATCH_1})
  set(meaning "${CMAKE_MATCH_2}")
  string(REPLACE "-" "\\-" meaning "${meaning}")  # help2man escapes hyphens
  string(FIND "${man}" ".TP\n${status}\n${meaning}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the man page lacks exit status ${status} (${meaning})")
  endif()
endforeach()
message(STATUS "the man page documents the ${count} exit statuses of --help")
