# Writes the sample map with a light lump cut short of a whole record and
# checks that the trace runner refuses it with the loader's own message and a
# failing exit status, as a level start would refuse it.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${EMULATOR} ${SAMPLEMAP} ${WORK}/damaged.d3dbsp --damaged-lights RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the damaged map was not written (${status})")
endif()
file(WRITE ${WORK}/no_queries.txt "")
execute_process(COMMAND ${EMULATOR} ${RUNNER} ${WORK}/damaged.d3dbsp
  INPUT_FILE ${WORK}/no_queries.txt OUTPUT_VARIABLE answers ERROR_VARIABLE errors RESULT_VARIABLE status)
if(status EQUAL 0)
  message(FATAL_ERROR "the trace runner accepted a map with a damaged light lump:\n${answers}${errors}")
endif()
if(NOT errors MATCHES "LoadMap: lump 43 has funny size")
  message(FATAL_ERROR "the trace runner did not give the loader's message:\n${errors}")
endif()
