# Runs the script runner and compares its output with a golden log.
#   -DRUNNER=<exe> -DFOLDER=<dir> -DSCRIPT=<name> -DFRAMES=<n> -DEXPECT_RC=<rc> -DGOLDEN=<file>
#   [-DSETTINGS=<arguments after the frames, such as "+set developer_script 1">]
separate_arguments(settings UNIX_COMMAND "${SETTINGS}")
execute_process(COMMAND wine ${RUNNER} ${FOLDER} ${SCRIPT} ${FRAMES} ${settings}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
string(REPLACE "\r\n" "\n" out "${out}")
file(READ ${GOLDEN} golden)
if(NOT rc EQUAL EXPECT_RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT_RC}; output:\n${out}")
endif()
if(NOT out STREQUAL golden)
  message(FATAL_ERROR "output differs from ${GOLDEN}:\n--- got\n${out}--- expected\n${golden}")
endif()
