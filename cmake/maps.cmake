# Compiled maps built at build time: the map compiler is built for the build
# machine (it runs during the build, so it must not need Wine) and turns each
# description data/maps/<name>.map into build/game/main_shared/maps/<name>.d3dbsp
# and its zone build/game/zone/english/<name>.ff (the level's collision map and
# world record, which a level loads from its zone when "useFastFile" is set).
# The loose map lies in main_shared: loose files of main are not read, and a
# run that saves the level's paths rewrites this file in place.
include(ExternalProject)

set(VRN_MAPC_DIR ${CMAKE_BINARY_DIR}/host/mapwriter)
set(VRN_MAPC ${VRN_MAPC_DIR}/vrn_mapc)
ExternalProject_Add(vrn_mapc_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/mapwriter
  BINARY_DIR ${VRN_MAPC_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${VRN_HOST_CXX}
             -DVARNHOLD_WERROR=${VARNHOLD_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VRN_MAPC})

# vrn_add_map(<name> <source>): the map <name> of the game folder from the
# description <source> (relative to the source tree).
function(vrn_add_map name source)
  get_filename_component(src ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  set(outdir ${VRN_GAME_DIR}/main_shared/maps)
  set(out ${outdir}/${name}.d3dbsp)
  set(zonedir ${VRN_GAME_DIR}/zone/english)
  set(zone ${zonedir}/${name}.ff)
  # A zone source beside the description (<name>.zone) gives the level's
  # drawn world its materials: the zone then holds the render part too.
  string(REGEX REPLACE "\\.map$" ".zone" render ${src})
  set(render_args)
  set(render_deps)
  if(EXISTS ${render})
    file(GLOB render_data CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/images/*.image
         ${CMAKE_SOURCE_DIR}/data/materials/*.materials ${CMAKE_SOURCE_DIR}/data/main_shared/statemaps/*)
    set(render_args --render ${render} --techsets ${VRN_TECHSET_DIR})
    set(render_deps ${render} ${render_data} vrn_techsets ${vrn_techset_outputs})
  endif()
  add_custom_command(OUTPUT ${out} ${zone}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir} ${zonedir}
    COMMAND ${VRN_MAPC} ${render_args} ${src} ${out} ${zone}
    DEPENDS ${src} ${VRN_MAPC} vrn_mapc_host ${render_deps}
    COMMENT "Building map ${name}"
    VERBATIM)
  add_custom_target(vrn_map_${name} DEPENDS ${out} ${zone})
  add_dependencies(vrn_game_folder vrn_map_${name})
endfunction()
