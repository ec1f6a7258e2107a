# Runs the script runner and compares its output with a golden log.
#   -DRUNNER=<exe> -DFOLDER=<dir> -DSCRIPT=<name> -DFRAMES=<n> -DEXPECT_RC=<rc> -DGOLDEN=<file>
#   [-DSETTINGS=<arguments after the frames, such as "+set developer_script 1">]
#   [-DCOPY_INTO=<dir>: the run is made on a fresh copy of FOLDER there]
# Standard output is compared with <GOLDEN> (<name>.log), standard error with
# <name>.err beside it, which holds what a run that stops says there (a
# missing .err file stands for nothing on standard error).
separate_arguments(settings UNIX_COMMAND "${SETTINGS}")
set(folder ${FOLDER})
if(COPY_INTO)
  file(REMOVE_RECURSE ${COPY_INTO})
  file(MAKE_DIRECTORY ${COPY_INTO})
  file(COPY ${FOLDER}/ DESTINATION ${COPY_INTO})
  set(folder ${COPY_INTO})
endif()
execute_process(COMMAND wine ${RUNNER} ${folder} ${SCRIPT} ${FRAMES} ${settings}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")
file(READ ${GOLDEN} golden)
string(REGEX REPLACE "\\.log$" ".err" golden_err_file "${GOLDEN}")
set(golden_err "")
if(EXISTS ${golden_err_file})
  file(READ ${golden_err_file} golden_err)
endif()
# VRN_UPDATE_GOLDEN set in the environment (ctest -R scriptrunner) writes the
# golden files from the run instead, after a change of what a run prints.
if(DEFINED ENV{VRN_UPDATE_GOLDEN} AND rc EQUAL EXPECT_RC)
  file(WRITE ${GOLDEN} "${out}")
  if(err STREQUAL "")
    file(REMOVE ${golden_err_file})
  else()
    file(WRITE ${golden_err_file} "${err}")
  endif()
  return()
endif()
if(NOT rc EQUAL EXPECT_RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT_RC}; output:\n${out}\nstandard error:\n${err}")
endif()
if(NOT out STREQUAL golden)
  message(FATAL_ERROR "output differs from ${GOLDEN}:\n--- got\n${out}--- expected\n${golden}")
endif()
if(NOT err STREQUAL golden_err)
  message(FATAL_ERROR "standard error differs from ${golden_err_file}:\n--- got\n${err}--- expected\n${golden_err}")
endif()
