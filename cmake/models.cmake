# Model files built at build time: the model compiler is built for the build
# machine (it runs during the build, so it must not need Wine) and turns each
# description data/models/<name>.model into build/game/main_shared/xmodel/<name>
# and the skeleton and surface files it names (main_shared: loose files of main
# are not read).
include(ExternalProject)

set(VRN_MODELC_DIR ${CMAKE_BINARY_DIR}/host/modelwriter)
set(VRN_MODELC ${VRN_MODELC_DIR}/vrn_modelc)
ExternalProject_Add(vrn_modelc_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/modelwriter
  BINARY_DIR ${VRN_MODELC_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${VRN_HOST_CXX}
             -DVARNHOLD_WERROR=${VARNHOLD_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VRN_MODELC})

# vrn_add_model(<name> <source>): the model <name> of the game folder from the
# description <source> (relative to the source tree). The model file is
# written after the files it names, so it stands for all of them.
function(vrn_add_model name source)
  get_filename_component(src ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  get_filename_component(base ${src} NAME_WE)
  if(NOT base STREQUAL name)
    message(FATAL_ERROR "vrn_add_model: ${source} describes the model ${base}, not ${name}")
  endif()
  set(outdir ${VRN_GAME_DIR}/main_shared)
  set(out ${outdir}/xmodel/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND ${VRN_MODELC} ${src} ${outdir}
    DEPENDS ${src} ${VRN_MODELC} vrn_modelc_host
    COMMENT "Building model ${name}"
    VERBATIM)
  add_custom_target(vrn_model_${name} DEPENDS ${out})
  add_dependencies(vrn_game_folder vrn_model_${name})
endfunction()
