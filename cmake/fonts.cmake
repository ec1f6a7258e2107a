# Fonts built at build time: the font writer is built for the build machine
# (it runs during the build, so it must not need Wine) and writes the fonts
# "fonts/smalldevfont" and "fonts/normalfont" with their glyph sheets
# "images/font_<name>.zqi" into the archive build/game/main/zq_fonts.zqd
# (the file system reads no loose file of the main folder but its
# configurations). Their materials come from data/materials/fonts.materials.
include(ExternalProject)

set(VRN_FONTC_DIR ${CMAKE_BINARY_DIR}/host/fontwriter)
set(VRN_FONTC ${VRN_FONTC_DIR}/vrn_fontc)
ExternalProject_Add(vrn_fontc_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/fontwriter
  BINARY_DIR ${VRN_FONTC_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${VRN_HOST_CXX}
             -DVARNHOLD_WERROR=${VARNHOLD_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VRN_FONTC})

function(vrn_add_fonts)
  set(stage ${VRN_FONT_STAGE_DIR})
  set(archive ${VRN_GAME_DIR}/main/zq_fonts.zqd)
  add_custom_command(OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage} ${VRN_GAME_DIR}/main
    COMMAND ${VRN_FONTC} ${stage}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip fonts images
    DEPENDS ${VRN_FONTC} vrn_fontc_host
    COMMENT "Writing the fonts into main/zq_fonts.zqd"
    VERBATIM)
  add_custom_target(vrn_fonts DEPENDS ${archive})
  add_dependencies(vrn_game_folder vrn_fonts)
endfunction()
