# Image files built at build time: the image writer is built for the build
# machine (it runs during the build, so it must not need Wine) and turns each
# description <folder>/<name>.image into the image file images/<name>.zqi of
# the archive build/game/main/zq_images.zqd. The file system reads no loose
# file of the main folder but its configurations, so the images travel in an
# archive there, as the game's own data does.
include(ExternalProject)

set(VRN_IMAGEC_DIR ${CMAKE_BINARY_DIR}/host/imagewriter)
set(VRN_IMAGEC ${VRN_IMAGEC_DIR}/vrn_imagec)
ExternalProject_Add(vrn_imagec_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/imagewriter
  BINARY_DIR ${VRN_IMAGEC_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${VRN_HOST_CXX}
             -DVARNHOLD_WERROR=${VARNHOLD_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VRN_IMAGEC})

# vrn_add_images(<folder>): every description <folder>/*.image (relative to
# the source tree) as the game folder's image file of its name.
function(vrn_add_images folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.image)
  set(stage ${CMAKE_BINARY_DIR}/zqd/images)
  set(outdir ${stage}/images)
  set(outs)
  set(members)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    set(out ${outdir}/${name}.zqi)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND ${VRN_IMAGEC} ${src} ${out}
      DEPENDS ${src} ${VRN_IMAGEC} vrn_imagec_host
      COMMENT "Building image ${name}"
      VERBATIM)
    list(APPEND outs ${out})
    list(APPEND members images/${name}.zqi)
  endforeach()
  set(archive ${VRN_GAME_DIR}/main/zq_images.zqd)
  add_custom_command(OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VRN_GAME_DIR}/main
    COMMAND ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip ${members}
    WORKING_DIRECTORY ${stage}
    DEPENDS ${outs}
    COMMENT "Packing the image files into main/zq_images.zqd"
    VERBATIM)
  add_custom_target(vrn_images DEPENDS ${archive})
  add_dependencies(vrn_game_folder vrn_images)
endfunction()
