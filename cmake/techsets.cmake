# Technique sets compiled at build time: the shader compiler (a Windows
# program, tools/shadercompiler) runs under Wine, without a display, on each
# technique set of the content folder (data/main_shared/techsets/) and writes
# build/techsets/<name>.tsc, which zone descriptions name as
# "$techsets/<name>.tsc" (the zone writer's --techsets folder). A set is
# compiled again when its file, a technique, shader, library file or state
# map it reads, or the compiler changes.
set(VRN_TECHSET_DIR ${CMAKE_BINARY_DIR}/techsets)
set(VRN_TECHSET_RENDERER 1 CACHE STRING "Renderer the zones' shaders are compiled for (0: model 2.0, 1: model 3.0)")
file(GLOB vrn_techset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/main_shared/techsets/*.techset)
set(vrn_techset_outputs)
foreach(f IN LISTS vrn_techset_files)
  get_filename_component(name ${f} NAME_WE)
  set(out ${VRN_TECHSET_DIR}/${name}.tsc)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VRN_TECHSET_DIR}
    COMMAND ${CMAKE_SOURCE_DIR}/tools/shadercompiler/run-wine.sh ${CMAKE_BINARY_DIR}/host/wineprefix-shaders
            $<TARGET_FILE:shadercompiler> --renderer ${VRN_TECHSET_RENDERER} --depfile ${VRN_TECHSET_DIR}/${name}.d
            ${CMAKE_SOURCE_DIR}/data/main_shared ${name} ${out}
    DEPENDS ${f} shadercompiler ${CMAKE_SOURCE_DIR}/tools/shadercompiler/run-wine.sh
    DEPFILE ${VRN_TECHSET_DIR}/${name}.d
    COMMENT "Compiling technique set ${name}"
    VERBATIM)
  list(APPEND vrn_techset_outputs ${out})
endforeach()
add_custom_target(vrn_techsets DEPENDS ${vrn_techset_outputs})
