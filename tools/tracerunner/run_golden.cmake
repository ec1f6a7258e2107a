# Writes the sample map, runs the queries through the trace runner and
# compares its output with the golden text (line endings aside).
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${EMULATOR} ${SAMPLEMAP} ${WORK}/sample.d3dbsp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sample map was not written (${status})")
endif()
execute_process(COMMAND ${EMULATOR} ${RUNNER} ${WORK}/sample.d3dbsp
  INPUT_FILE ${QUERIES} OUTPUT_FILE ${WORK}/answers.txt RESULT_VARIABLE status)
file(READ ${WORK}/answers.txt answers)
file(READ ${GOLDEN} golden)
string(REPLACE "\r\n" "\n" answers "${answers}")
string(REPLACE "\r\n" "\n" golden "${golden}")
if(NOT answers STREQUAL golden)
  message(FATAL_ERROR "the answers differ from ${GOLDEN}:\n${answers}")
endif()
# The queries hold one line that is not a query: the run reports it.
if(NOT status EQUAL 1)
  message(FATAL_ERROR "the trace runner ended with ${status}, not 1")
endif()
