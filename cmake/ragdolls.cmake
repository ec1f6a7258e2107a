# Ragdoll definitions built at build time: the ragdoll writer is built for the
# build machine and turns a description data/ragdolls/<source>.ragdoll into
# the console commands of build/game/main/<name>.cfg, which start-up executes.
include(ExternalProject)

set(VRN_RAGDOLLC_DIR ${CMAKE_BINARY_DIR}/host/ragdollwriter)
set(VRN_RAGDOLLC ${VRN_RAGDOLLC_DIR}/vrn_ragdollc)
ExternalProject_Add(vrn_ragdollc_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/ragdollwriter
  BINARY_DIR ${VRN_RAGDOLLC_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${VRN_HOST_CXX}
             -DVARNHOLD_WERROR=${VARNHOLD_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VRN_RAGDOLLC})

# vrn_add_ragdoll_config(<name> <source>): main/<name>.cfg of the game folder,
# definition slot 1, from the description <source> (relative to the source tree).
function(vrn_add_ragdoll_config name source)
  get_filename_component(src ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  set(outdir ${VRN_GAME_DIR}/main)
  set(out ${outdir}/${name}.cfg)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND ${VRN_RAGDOLLC} ${src} ${out} 1
    DEPENDS ${src} ${VRN_RAGDOLLC} vrn_ragdollc_host
    COMMENT "Building ragdoll definition ${name}.cfg"
    VERBATIM)
  add_custom_target(vrn_ragdoll_${name} DEPENDS ${out})
  add_dependencies(vrn_game_folder vrn_ragdoll_${name})
endfunction()
