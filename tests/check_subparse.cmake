# Runs subparse on the bundled samples and compares its output byte for byte
# with the expected JSON beside each sample.
function(expect_output sample expected_stderr)
  execute_process(COMMAND ${SUBPARSE} ${EXAMPLES}/${sample}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  file(READ ${EXAMPLES}/${sample}.json expected)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "subparse ${sample} exited ${rc}: ${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "subparse ${sample} printed\n${out}\nexpected\n${expected}")
  endif()
  if(NOT err STREQUAL expected_stderr)
    message(FATAL_ERROR "subparse ${sample} warned\n${err}\nexpected\n${expected_stderr}")
  endif()
endfunction()

expect_output(sample.srt "")
expect_output(sample-cp1252.srt "subparse: warning: encoding: auto-detected as CP1252 (invalid UTF-8)\n")

# A failed parse prints the library's message and exits with its code.
execute_process(COMMAND ${SUBPARSE} --format ass ${EXAMPLES}/sample.srt
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 5 OR NOT err STREQUAL "subparse: ASS: no [Events] section\n")
  message(FATAL_ERROR "subparse --format ass on SRT: exit ${rc}, stderr '${err}'")
endif()

execute_process(COMMAND ${SUBPARSE} --detect ${EXAMPLES}/sample.srt OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "srt\n")
  message(FATAL_ERROR "subparse --detect: exit ${rc}, printed '${out}'")
endif()
