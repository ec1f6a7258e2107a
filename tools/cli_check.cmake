# What a user meets at the command line of every runner and writer in
# tools/, one table of cases over all of them:
#  - "--help" prints the usage on standard output and exits with 0;
#  - a source that is a folder or is missing is refused with the reason
#    on standard error and a failing exit code, and no output is written;
#  - an output that is a folder or lies in a missing folder is refused the
#    same way, and nothing is left beside it;
#  - a file of the wrong kind (a map source where a compiled map is wanted)
#    is refused naming the kind wanted, never with a localization key.
#   -DEMULATOR=<wine> -DSOURCE=<source tree> -DGAME=<built game folder> -DWORK=<folder>
#   -D<NAME>=<program> for each program of the table below
cmake_minimum_required(VERSION 3.25)
set(failures "")
macro(fail text)
  string(APPEND failures "${text}\n")
endmacro()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a_folder ${WORK}/out_folder)
set(missing ${WORK}/no_such_file)
set(nowhere ${WORK}/no_such_folder/out)
file(WRITE ${WORK}/tiny.zone "localize T_CLI_KEY \"text\"\n")
file(WRITE ${WORK}/empty.cmds "50 0 0 0 0 90 0\n")
file(WRITE ${WORK}/gamestate.bin "")
file(GLOB weapon_sources ${SOURCE}/data/weapons/sp/*)
list(GET weapon_sources 0 weapon_source)
set(map_source ${SOURCE}/data/maps/proving_ground.map)

# run(<label> <program variable> <emulated: ON|OFF> args...): sets out, err, rc.
macro(run label program emulated)
  if(NOT DEFINED ${program})
    message(FATAL_ERROR "cli_check.cmake needs -D${program}=<path>")
  endif()
  set(command ${${program}})
  if(${emulated})
    set(command ${EMULATOR} ${command})
  endif()
  execute_process(COMMAND ${command} ${ARGN} WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
endmacro()

# Every program: its name in the usage, its variable, whether it runs under
# the emulator.
set(programs
  "zonewriter|ZONEWRITER|OFF" "vrn_mapc|MAPC|OFF" "vrn_modelc|MODELC|OFF" "defwrite|DEFWRITE_HOST|OFF"
  "vrn_ragdollc|RAGDOLLC|OFF" "vrn_imagec|IMAGEC|OFF" "vrn_materialc|MATERIALC|OFF" "zoneloose|ZONELOOSE|OFF" "defwrite|DEFWRITE|ON" "dynstatedump|DYNSTATEDUMP|ON"
  "tracerunner_samplemap|SAMPLEMAP|ON" "tracerunner|TRACERUNNER|ON" "pmoverunner|PMOVERUNNER|ON"
  "scriptrunner|SCRIPTRUNNER|ON" "netclient|NETCLIENT|ON" "shadercompiler|SHADERCOMPILER|ON")
foreach(entry IN LISTS programs)
  string(REPLACE "|" ";" fields "${entry}")
  string(REPLACE "^" ";" fields "${fields}")
  list(GET fields 0 name)
  list(GET fields 1 var)
  list(GET fields 2 emulated)
  run(help ${var} ${emulated} --help)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^usage: ${name} " OR NOT err STREQUAL "")
    fail("${var} --help: exit ${rc}, standard output:\n${out}standard error:\n${err}")
  endif()
endforeach()

# Reads: <variable>|<emulated>|<arguments separated by '^', <SRC> for the
# source to refuse>.
set(reads
  "ZONEWRITER|OFF|<SRC>^${WORK}/read.ff"
  "MAPC|OFF|<SRC>^${WORK}/read.d3dbsp^${WORK}/read_map.ff"
  "MODELC|OFF|<SRC>^${WORK}/read_main"
  "DEFWRITE_HOST|OFF|<SRC>^${WORK}/read.weapon"
  "RAGDOLLC|OFF|<SRC>^${WORK}/read.cfg"
  "IMAGEC|OFF|<SRC>^${WORK}/read.zqi"
  "IMAGEC|OFF|--rgba^1^0^1^1^<SRC>^${WORK}/read_rgba.zqi"
  "MATERIALC|OFF|${WORK}/out_folder^<SRC>"
  "MATERIALC|OFF|${WORK}/out_folder^${SOURCE}/data/materials/world.materials^<SRC>"
  "ZONELOOSE|OFF|${WORK}/out_folder^<SRC>"
  "DEFWRITE|ON|<SRC>^${WORK}/read_exe.weapon"
  "DYNSTATEDUMP|ON|gamestate^<SRC>"
  "TRACERUNNER|ON|<SRC>"
  "PMOVERUNNER|ON|<SRC>^${WORK}/empty.cmds"
  "PMOVERUNNER|ON|${GAME}/main_shared/maps/proving_ground.d3dbsp^<SRC>")
foreach(entry IN LISTS reads)
  string(REPLACE "|" ";" fields "${entry}")
  string(REPLACE "^" ";" fields "${fields}")
  list(GET fields 0 var)
  list(GET fields 1 emulated)
  list(SUBLIST fields 2 -1 args)
  foreach(kind folder missing)
    if(kind STREQUAL "folder")
      set(source ${WORK}/a_folder)
      set(reason "it is a folder")
    else()
      set(source ${missing})
      set(reason "cannot read")
    endif()
    string(REPLACE "<SRC>" "${source}" these "${args}")
    run(read ${var} ${emulated} ${these})
    if(rc EQUAL 0 OR NOT err MATCHES "${reason}")
      fail("${var} reading a ${kind} (${these}): exit ${rc}, standard error:\n${err}")
    endif()
  endforeach()
endforeach()
# The script runner's source is a folder: a file is not one.
run(read SCRIPTRUNNER ON ${WORK}/tiny.zone maps/x)
if(NOT rc EQUAL 2 OR NOT err MATCHES "is not a folder")
  fail("SCRIPTRUNNER given a file for its folder: exit ${rc}, standard error:\n${err}")
endif()
file(GLOB written ${WORK}/read*)
if(written)
  fail("refused reads left files behind: ${written}")
endif()

# Writes: <variable>|<emulated>|<arguments separated by '^', <OUT> for the
# output to refuse>.
set(writes
  "ZONEWRITER|OFF|${WORK}/tiny.zone^<OUT>"
  "ZONEWRITER|OFF|--depfile^<OUT>^${WORK}/tiny.zone^${WORK}/depfile_zone.ff"
  "MAPC|OFF|${map_source}^<OUT>"
  "MAPC|OFF|${map_source}^${WORK}/map_for_zone.d3dbsp^<OUT>"
  "DEFWRITE_HOST|OFF|${weapon_source}^<OUT>"
  "DEFWRITE_HOST|OFF|--bullet-pen^<OUT>"
  "RAGDOLLC|OFF|${SOURCE}/data/ragdolls/human.ragdoll^<OUT>"
  "IMAGEC|OFF|${SOURCE}/data/images/proving_ground_wood.image^<OUT>"
  "DEFWRITE|ON|--view-input-graph^1^<OUT>"
  "SAMPLEMAP|ON|<OUT>")
foreach(entry IN LISTS writes)
  string(REPLACE "|" ";" fields "${entry}")
  string(REPLACE "^" ";" fields "${fields}")
  list(GET fields 0 var)
  list(GET fields 1 emulated)
  list(SUBLIST fields 2 -1 args)
  foreach(out_path ${WORK}/out_folder ${nowhere})
    string(REPLACE "<OUT>" "${out_path}" these "${args}")
    run(write ${var} ${emulated} ${these})
    if(rc EQUAL 0 OR NOT err MATCHES "cannot write")
      fail("${var} writing to ${out_path} (${these}): exit ${rc}, standard error:\n${err}")
    endif()
  endforeach()
endforeach()
# The model writer's output is a folder: a file there cannot be one.
file(WRITE ${WORK}/not_a_folder "")
run(write MODELC OFF ${SOURCE}/data/models/crate.model ${WORK}/not_a_folder)
if(rc EQUAL 0 OR NOT err MATCHES "cannot make the folder")
  fail("MODELC writing into a file: exit ${rc}, standard error:\n${err}")
endif()
# The material writer's output is a folder that must exist.
foreach(out_path ${WORK}/not_a_folder ${nowhere})
  run(write MATERIALC OFF ${out_path} ${SOURCE}/data/materials/world.materials)
  if(rc EQUAL 0 OR NOT err MATCHES "cannot write into .*: it is not a folder")
    fail("MATERIALC writing into ${out_path}: exit ${rc}, standard error:\n${err}")
  endif()
endforeach()
# The loose-file writer's output is a folder that must exist too.
foreach(out_path ${WORK}/not_a_folder ${nowhere})
  run(write ZONELOOSE OFF ${out_path} ${WORK}/tiny.zone)
  if(rc EQUAL 0 OR NOT err MATCHES "cannot write into .*: it is not a folder")
    fail("ZONELOOSE writing into ${out_path}: exit ${rc}, standard error:\n${err}")
  endif()
endforeach()
file(GLOB left ${WORK}/out_folder/* ${WORK}/*.tmp ${WORK}/depfile_zone.ff ${WORK}/map_for_zone.d3dbsp)
if(left OR NOT IS_DIRECTORY ${WORK}/out_folder OR EXISTS ${WORK}/no_such_folder)
  fail("refused writes left files behind or changed the folder: ${left}")
endif()

# The loose-file writer: a raw file keeps its bytes under its name, an
# animation without a description is one still frame, a preset has no keys;
# a name that leaves the folder is refused with the line.
file(MAKE_DIRECTORY ${WORK}/loose)
file(WRITE ${WORK}/raw.txt "raw bytes\n")
file(WRITE ${WORK}/loose.zone "rawfile sub/raw.txt raw.txt\nxanim still\nphyspreset soft\nlocalize K \"t\"\n")
run(write ZONELOOSE OFF ${WORK}/loose ${WORK}/loose.zone)
file(READ ${WORK}/loose/sub/raw.txt raw)
file(READ ${WORK}/loose/xanim/still still HEX)
file(READ ${WORK}/loose/physic/soft preset)
if(NOT rc EQUAL 0 OR NOT raw STREQUAL "raw bytes\n" OR NOT still STREQUAL "11000100000000001e0000"
   OR NOT preset STREQUAL "PHYSIC")
  fail("ZONELOOSE: exit ${rc}, raw '${raw}', still ${still}, preset '${preset}', standard error:\n${err}")
endif()
file(WRITE ${WORK}/escape.zone "rawfile ../escaped.txt raw.txt\n")
run(write ZONELOOSE OFF ${WORK}/loose ${WORK}/escape.zone)
if(rc EQUAL 0 OR NOT err MATCHES "escape.zone:1: '../escaped.txt' is not a plain file name" OR EXISTS ${WORK}/escaped.txt)
  fail("ZONELOOSE given a name outside its folder: exit ${rc}, standard error:\n${err}")
endif()

# A map source where a compiled map is wanted, and a zone.
foreach(entry "TRACERUNNER|${map_source}" "PMOVERUNNER|${map_source}^${WORK}/empty.cmds"
              "TRACERUNNER|${WORK}/tiny.zone")
  string(REPLACE "|" ";" fields "${entry}")
  string(REPLACE "^" ";" fields "${fields}")
  list(GET fields 0 var)
  list(SUBLIST fields 1 -1 args)
  run(kind ${var} ON ${args})
  if(NOT rc EQUAL 2 OR NOT err MATCHES "is not a compiled map" OR NOT err MATCHES "a compiled map file \\(.d3dbsp"
     OR err MATCHES "EXE_" OR NOT out STREQUAL "")
    fail("${var} given ${args}: exit ${rc}, standard error:\n${err}")
  endif()
endforeach()
# A compiled map's magic with a version no loader knows: the loader's
# refusal in words, naming the user's file.
file(WRITE ${WORK}/old.d3dbsp "IBSPzzzz, a version no map has")
foreach(var TRACERUNNER PMOVERUNNER)
  set(args ${WORK}/old.d3dbsp)
  if(var STREQUAL "PMOVERUNNER")
    list(APPEND args ${WORK}/empty.cmds)
  endif()
  run(kind ${var} ON ${args})
  if(NOT rc EQUAL 2 OR NOT err MATCHES "old.d3dbsp: not a compiled map this program reads" OR err MATCHES "EXE_"
     OR err MATCHES "maps/(trace|pmove)runner")
    fail("${var} given a map of an unknown version: exit ${rc}, standard error:\n${err}")
  endif()
endforeach()
run(kind TRACERUNNER ON ${map_source})
if(NOT err MATCHES "it is text; a map source is compiled first: vrn_mapc <source.map> <out.d3dbsp>")
  fail("TRACERUNNER does not tell a map source for one:\n${err}")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
