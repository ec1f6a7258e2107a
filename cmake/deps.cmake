# Third-party libraries, cross-built by tools/deps.sh into one prefix.
set(VARNHOLD_DEPS_PREFIX "" CACHE PATH "Prefix holding the cross-built dependencies (tools/deps.sh --prefix)")
if(NOT VARNHOLD_DEPS_PREFIX)
  message(FATAL_ERROR "Set VARNHOLD_DEPS_PREFIX to the output of tools/deps.sh --prefix")
endif()

function(vrn_import name file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "Dependency ${name} missing: ${file} (run tools/deps.sh)")
  endif()
  add_library(vrn::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(vrn::${name} PROPERTIES IMPORTED_LOCATION ${file}
    INTERFACE_INCLUDE_DIRECTORIES ${VARNHOLD_DEPS_PREFIX}/include)
endfunction()

vrn_import(zlib /usr/i686-w64-mingw32/lib/libz.a)
vrn_import(minizip ${VARNHOLD_DEPS_PREFIX}/lib/libminizip.a)
vrn_import(tommath ${VARNHOLD_DEPS_PREFIX}/lib/libtommath.a)
vrn_import(tomcrypt ${VARNHOLD_DEPS_PREFIX}/lib/libtomcrypt.a)
vrn_import(jpeg ${VARNHOLD_DEPS_PREFIX}/lib/libjpeg.a)
vrn_import(speex ${VARNHOLD_DEPS_PREFIX}/lib/libspeex.a)
vrn_import(benchmark ${VARNHOLD_DEPS_PREFIX}/lib/libbenchmark.a)
vrn_import(benchmark_main ${VARNHOLD_DEPS_PREFIX}/lib/libbenchmark_main.a)
# The script benchmarks' peer; linked by them only.
vrn_import(lua ${VARNHOLD_DEPS_PREFIX}/lib/liblua5.4.a)
# Its build with 32-bit numbers, symbols prefixed l32_; the interpreter benchmark's second peer.
vrn_import(lua32 ${VARNHOLD_DEPS_PREFIX}/lib/liblua5.4-32.a)
# The physics benchmarks' peer; linked by those benchmarks only.
vrn_import(bullet ${VARNHOLD_DEPS_PREFIX}/lib/libbullet.a)
set_property(TARGET vrn::bullet APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${VARNHOLD_DEPS_PREFIX}/include/bullet)
# Its soft-body part, on top of the rigid-body core; linked by the rope benchmark only.
vrn_import(bulletsoftbody ${VARNHOLD_DEPS_PREFIX}/lib/libbulletsoftbody.a)
set_property(TARGET vrn::bulletsoftbody APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${VARNHOLD_DEPS_PREFIX}/include/bullet)
set_property(TARGET vrn::bulletsoftbody APPEND PROPERTY INTERFACE_LINK_LIBRARIES vrn::bullet)
set_property(TARGET vrn::tomcrypt APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LTM_DESC USE_LTM)
set_property(TARGET vrn::tomcrypt APPEND PROPERTY INTERFACE_LINK_LIBRARIES vrn::tommath)
set_property(TARGET vrn::minizip APPEND PROPERTY INTERFACE_LINK_LIBRARIES vrn::zlib)
set_property(TARGET vrn::benchmark APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS BENCHMARK_STATIC_DEFINE)
set_property(TARGET vrn::benchmark APPEND PROPERTY INTERFACE_LINK_LIBRARIES shlwapi)

add_library(vrn_deps INTERFACE)
target_link_libraries(vrn_deps INTERFACE vrn::minizip vrn::zlib vrn::tomcrypt vrn::tommath vrn::jpeg vrn::speex)

# Windows libraries the engine calls.
add_library(vrn_system INTERFACE)
target_link_libraries(vrn_system INTERFACE
  d3dx9_43 d3d9 dxerr9 xinput dsound ole32 oleaut32 uuid shell32 shlwapi winmm ws2_32 psapi
  advapi32 gdi32 user32 kernel32 wtsapi32)
