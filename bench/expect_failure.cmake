# Runs a benchmark program that must fail: one iteration of the cases that
# FILTER names of PROGRAM (through EMULATOR) with VARNHOLD_BENCH_DATA=DATA;
# passes when it exits with a code other than 0 and its output holds the
# text EXPECT.
set(ENV{VARNHOLD_BENCH_DATA} "${DATA}")
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --benchmark_filter=${FILTER} --benchmark_min_time=0
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("exit status: ${status}\n${out}${err}")
if(status STREQUAL "0")
  message(FATAL_ERROR "the program exited 0 with its input missing")
endif()
string(FIND "${out}${err}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the output does not say \"${EXPECT}\"")
endif()
