# Runs the queries through the trace runner and compares its output with the
# golden text (line endings aside).
#   -DRUNNER=<exe> -DQUERIES=<file> -DGOLDEN=<file> -DWORK=<folder> [-DEMULATOR=<wine>]
#   -DSAMPLEMAP=<exe>: the map is the sample map that program writes, or
#   -DMAP=<map file>: a map as it lies in its game folder
#   [-DEXPECT_STATUS=<exit status>] (default 1: the queries hold one line
#   that is not a query, which the run reports)
#   [-DUPDATE=1]: writes the golden text instead
file(MAKE_DIRECTORY ${WORK})
if(NOT DEFINED MAP)
  set(MAP ${WORK}/sample.d3dbsp)
  execute_process(COMMAND ${EMULATOR} ${SAMPLEMAP} ${MAP} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the sample map was not written (${status})")
  endif()
endif()
if(NOT DEFINED EXPECT_STATUS)
  set(EXPECT_STATUS 1)
endif()
get_filename_component(answers_name ${GOLDEN} NAME_WE)
execute_process(COMMAND ${EMULATOR} ${RUNNER} ${MAP}
  INPUT_FILE ${QUERIES} OUTPUT_FILE ${WORK}/${answers_name}.answers ERROR_VARIABLE errors RESULT_VARIABLE status)
file(READ ${WORK}/${answers_name}.answers answers)
string(REPLACE "\r\n" "\n" answers "${answers}")
if(UPDATE)
  file(WRITE ${GOLDEN} "${answers}")
  message(STATUS "wrote ${GOLDEN}")
  return()
endif()
file(READ ${GOLDEN} golden)
string(REPLACE "\r\n" "\n" golden "${golden}")
if(NOT answers STREQUAL golden)
  message(FATAL_ERROR "the answers differ from ${GOLDEN}:\n${answers}\nstandard error:\n${errors}")
endif()
if(NOT status EQUAL EXPECT_STATUS)
  message(FATAL_ERROR "the trace runner ended with ${status}, not ${EXPECT_STATUS}:\n${errors}")
endif()
