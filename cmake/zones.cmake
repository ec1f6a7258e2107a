# Zones built at build time: the zone writer is built for the build machine
# (it runs during the build, so it must not need Wine) and turns each zone
# description into build/game/zone/<language>/<name>.ff. Compiled technique
# sets come from cmake/techsets.cmake ("$techsets/" in a description).
include(ExternalProject)
include(${CMAKE_CURRENT_LIST_DIR}/techsets.cmake)
# The font writer's output, read by "font <name> $fonts/<file>" lines
# (cmake/fonts.cmake writes it).
set(VRN_FONT_STAGE_DIR ${CMAKE_BINARY_DIR}/zqd/fonts)

find_program(VRN_HOST_CXX NAMES g++ c++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(VRN_ZONEWRITER_DIR ${CMAKE_BINARY_DIR}/host/zonewriter)
set(VRN_ZONEWRITER ${VRN_ZONEWRITER_DIR}/zonewriter)
set(VRN_ZONELOOSE ${VRN_ZONEWRITER_DIR}/zoneloose)
ExternalProject_Add(vrn_zonewriter_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/zonewriter
  BINARY_DIR ${VRN_ZONEWRITER_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${VRN_HOST_CXX}
             -DVARNHOLD_WERROR=${VARNHOLD_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VRN_ZONEWRITER} ${VRN_ZONELOOSE})

# vrn_add_zone(<name> <source> [LANGUAGE <language>]): builds the zone <name>
# of the language folder (default "english") from the description <source>
# (relative to the source tree). The game folder target waits for it; the
# zone is rebuilt when the description or any data file it names changes.
function(vrn_add_zone name source)
  cmake_parse_arguments(ZONE "" "LANGUAGE" "" ${ARGN})
  if(NOT ZONE_LANGUAGE)
    set(ZONE_LANGUAGE english)
  endif()
  get_filename_component(src ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  set(outdir ${VRN_GAME_DIR}/zone/${ZONE_LANGUAGE})
  set(out ${outdir}/${name}.ff)
  set(depdir ${CMAKE_BINARY_DIR}/zones/${ZONE_LANGUAGE})
  set(dep ${depdir}/${name}.d)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir} ${depdir}
    COMMAND ${VRN_ZONEWRITER} --depfile ${dep} --techsets ${VRN_TECHSET_DIR} --fonts ${VRN_FONT_STAGE_DIR} ${src} ${out}
    DEPENDS ${src} ${VRN_ZONEWRITER} vrn_zonewriter_host vrn_techsets vrn_fonts
    DEPFILE ${dep}
    COMMENT "Building zone ${ZONE_LANGUAGE}/${name}"
    VERBATIM)
  add_custom_target(vrn_zone_${ZONE_LANGUAGE}_${name} DEPENDS ${out})
  add_dependencies(vrn_game_folder vrn_zone_${ZONE_LANGUAGE}_${name})
endfunction()

# vrn_add_loose_zone_files(<source>...): the raw files, animations and
# default physics presets of the zone descriptions <source> (relative to the
# source tree) as loose files of build/game/main_shared, where a run without
# fast files reads them (loose files of main are not read).
function(vrn_add_loose_zone_files)
  set(sources)
  foreach(source ${ARGN})
    get_filename_component(src ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    list(APPEND sources ${src})
  endforeach()
  set(outdir ${VRN_GAME_DIR}/main_shared)
  set(stamp ${CMAKE_BINARY_DIR}/zones/loose.stamp)
  set(dep ${CMAKE_BINARY_DIR}/zones/loose.d)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir} ${CMAKE_BINARY_DIR}/zones
    COMMAND ${VRN_ZONELOOSE} --stamp ${stamp} --depfile ${dep} ${outdir} ${sources}
    DEPENDS ${sources} ${VRN_ZONELOOSE} vrn_zonewriter_host
    DEPFILE ${dep}
    COMMENT "Writing the zones' raw files and animations into main_shared"
    VERBATIM)
  add_custom_target(vrn_loose_zone_files DEPENDS ${stamp})
  add_dependencies(vrn_game_folder vrn_loose_zone_files)
endfunction()
