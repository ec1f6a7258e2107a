# Definition files built at build time: the definition-file writer is built
# for the build machine and turns each readable source data/weapons/sp/<name>
# (a weapon file or a flame table) into build/game/main_shared/weapons/sp/<name>,
# where the file system finds "weapons/sp/<name>", and each data/vehicles/<name>
# into build/game/main_shared/vehicles/<name> (the common zone builds the same
# sources into its raw files "vehicles/<name>").
include(ExternalProject)

set(VRN_DEFWRITE_DIR ${CMAKE_BINARY_DIR}/host/defwriter)
set(VRN_DEFWRITE ${VRN_DEFWRITE_DIR}/defwrite)
ExternalProject_Add(vrn_defwrite_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/defwriter
  BINARY_DIR ${VRN_DEFWRITE_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${VRN_HOST_CXX}
             -DVARNHOLD_WERROR=${VARNHOLD_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VRN_DEFWRITE})

# vrn_add_def_files(<folder> [<game folder>]): every readable source in
# <folder> (relative to data/) becomes the file of the same name under
# main_shared/ of the game folder, in <game folder> when given, else in
# <folder>.
function(vrn_add_def_files folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/${folder}/*)
  set(outfolder ${folder})
  if(ARGC GREATER 1)
    set(outfolder ${ARGV1})
  endif()
  set(outdir ${VRN_GAME_DIR}/main_shared/${outfolder})
  set(outs)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME)
    add_custom_command(OUTPUT ${outdir}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND ${VRN_DEFWRITE} ${src} ${outdir}/${name}
      DEPENDS ${src} ${VRN_DEFWRITE} vrn_defwrite_host
      COMMENT "Writing ${outfolder}/${name}"
      VERBATIM)
    list(APPEND outs ${outdir}/${name})
  endforeach()
  string(REPLACE "/" "_" target ${folder})
  add_custom_target(vrn_defs_${target} DEPENDS ${outs})
  add_dependencies(vrn_game_folder vrn_defs_${target})
endfunction()
