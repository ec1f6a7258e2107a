# Material files built at build time: the material writer is built for the
# build machine (it runs during the build, so it must not need Wine) and turns
# every description of the sources <folder>/*.materials into the material
# file materials/<name> of the archive build/game/main/zq_materials.zqd. The
# file system reads no loose file of the main folder but its configurations,
# so the materials travel in an archive there, as the images do.
include(ExternalProject)

set(VRN_MATERIALC_DIR ${CMAKE_BINARY_DIR}/host/materialwriter)
set(VRN_MATERIALC ${VRN_MATERIALC_DIR}/vrn_materialc)
ExternalProject_Add(vrn_materialc_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/materialwriter
  BINARY_DIR ${VRN_MATERIALC_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${VRN_HOST_CXX}
             -DVARNHOLD_WERROR=${VARNHOLD_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VRN_MATERIALC})

# vrn_add_materials(<folder>): every material the sources <folder>/*.materials
# (relative to the source tree) describe. The staging folder is made afresh
# each time, so a material taken out of a source leaves the archive too.
function(vrn_add_materials folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.materials)
  set(stage ${CMAKE_BINARY_DIR}/zqd/materials)
  set(archive ${VRN_GAME_DIR}/main/zq_materials.zqd)
  add_custom_command(OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage} ${VRN_GAME_DIR}/main
    COMMAND ${VRN_MATERIALC} ${stage} ${sources}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip materials
    DEPENDS ${sources} ${VRN_MATERIALC} vrn_materialc_host
    COMMENT "Writing the material files into main/zq_materials.zqd"
    VERBATIM)
  add_custom_target(vrn_materials DEPENDS ${archive})
  add_dependencies(vrn_game_folder vrn_materials)
endfunction()
