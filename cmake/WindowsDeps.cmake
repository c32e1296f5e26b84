# libjpeg-turbo and libpng for the Windows build, built statically from Debian's sources.
# Debian packages neither for mingw-w64; scripts/windows-deps fetches the source packages,
# checks them and applies Debian's patches into build/deps-src/. Here each library becomes an
# ExternalProject of this build, and the imported targets JPEG::JPEG, PNG::PNG and ZLIB::ZLIB
# stand for the results, as find_package defines them on Linux.
include(ExternalProject)

set(QUENVALE_DEPS_SRC "${CMAKE_SOURCE_DIR}/build/deps-src"
    CACHE PATH "Patched libjpeg-turbo and libpng sources made by scripts/windows-deps")
foreach(tree libjpeg-turbo libpng)
    if(NOT EXISTS "${QUENVALE_DEPS_SRC}/${tree}/.quenvale-stamp")
        message(FATAL_ERROR "The ${tree} sources for the Windows build are missing in "
                            "${QUENVALE_DEPS_SRC}: run scripts/windows-deps first.")
    endif()
endforeach()

set(_qv_deps_prefix "${CMAKE_BINARY_DIR}/deps")
set(_qv_deps_include "${_qv_deps_prefix}/include")
# Imported targets may not name an include folder that does not exist yet; the libraries
# install their headers there only when they are built.
file(MAKE_DIRECTORY "${_qv_deps_include}")

set(_qv_deps_build_type "${CMAKE_BUILD_TYPE}")
if(NOT _qv_deps_build_type)
    set(_qv_deps_build_type Release)
endif()

# zlib comes from Debian's libz-mingw-w64-dev. Its static archive, not the DLL import
# library: the program must stay one self-contained .exe.
find_library(QUENVALE_ZLIB_STATIC NAMES libz.a)
find_path(QUENVALE_ZLIB_INCLUDE NAMES zlib.h)
if(NOT QUENVALE_ZLIB_STATIC OR NOT QUENVALE_ZLIB_INCLUDE)
    message(FATAL_ERROR "The mingw-w64 static zlib is missing: install libz-mingw-w64-dev.")
endif()
set(_qv_zlib_library "${QUENVALE_ZLIB_STATIC}")
set(_qv_zlib_include "${QUENVALE_ZLIB_INCLUDE}")

# What every sub-build needs to be the same kind of build as this one. The toolchain file is
# passed explicitly: a sub-build does not inherit it.
set(_qv_deps_common_args
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=${_qv_deps_build_type}
    -DCMAKE_INSTALL_PREFIX=${_qv_deps_prefix})

# libjpeg-turbo with its nasm SIMD code; REQUIRE_SIMD turns a silently slow build into an
# error. CMAKE_INSTALL_LIBDIR is left alone: 2.1.5 mishandles it. Only the library is built
# and "installed" (its archive and the four headers of the libjpeg API): its install target
# would build every command-line tool first.
ExternalProject_Add(quenvale_dep_libjpeg_turbo
    SOURCE_DIR "${QUENVALE_DEPS_SRC}/libjpeg-turbo"
    BINARY_DIR "${_qv_deps_prefix}/build/libjpeg-turbo"
    INSTALL_DIR "${_qv_deps_prefix}"
    CMAKE_ARGS ${_qv_deps_common_args}
        -DENABLE_SHARED=OFF
        -DENABLE_STATIC=ON
        -DWITH_TURBOJPEG=OFF
        -DWITH_SIMD=ON
        -DREQUIRE_SIMD=ON
        -DCMAKE_ASM_NASM_COMPILER=nasm
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target jpeg-static --parallel 2
    INSTALL_COMMAND
        ${CMAKE_COMMAND} -E make_directory <INSTALL_DIR>/lib <INSTALL_DIR>/include
        COMMAND ${CMAKE_COMMAND} -E copy_if_different <BINARY_DIR>/libjpeg.a <INSTALL_DIR>/lib/
        COMMAND ${CMAKE_COMMAND} -E copy_if_different <BINARY_DIR>/jconfig.h
            <SOURCE_DIR>/jpeglib.h <SOURCE_DIR>/jmorecfg.h <SOURCE_DIR>/jerror.h
            <INSTALL_DIR>/include/
    BUILD_BYPRODUCTS "${_qv_deps_prefix}/lib/libjpeg.a"
    USES_TERMINAL_BUILD TRUE)

ExternalProject_Add(quenvale_dep_libpng
    SOURCE_DIR "${QUENVALE_DEPS_SRC}/libpng"
    BINARY_DIR "${_qv_deps_prefix}/build/libpng"
    INSTALL_DIR "${_qv_deps_prefix}"
    CMAKE_ARGS ${_qv_deps_common_args}
        -DPNG_SHARED=OFF
        -DPNG_STATIC=ON
        -DPNG_TESTS=OFF
        -DPNG_EXECUTABLES=OFF
        -DPNG_HARDWARE_OPTIMIZATIONS=ON
        -DZLIB_LIBRARY=${_qv_zlib_library}
        -DZLIB_INCLUDE_DIR=${_qv_zlib_include}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 2
    INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR>
    BUILD_BYPRODUCTS "${_qv_deps_prefix}/lib/libpng16.a"
    USES_TERMINAL_BUILD TRUE)

add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(ZLIB::ZLIB PROPERTIES
    IMPORTED_LOCATION "${_qv_zlib_library}"
    INTERFACE_INCLUDE_DIRECTORIES "${_qv_zlib_include}")

add_library(JPEG::JPEG STATIC IMPORTED GLOBAL)
set_target_properties(JPEG::JPEG PROPERTIES
    IMPORTED_LOCATION "${_qv_deps_prefix}/lib/libjpeg.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_qv_deps_include}")
add_dependencies(JPEG::JPEG quenvale_dep_libjpeg_turbo)

add_library(PNG::PNG STATIC IMPORTED GLOBAL)
set_target_properties(PNG::PNG PROPERTIES
    IMPORTED_LOCATION "${_qv_deps_prefix}/lib/libpng16.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_qv_deps_include}"
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
add_dependencies(PNG::PNG quenvale_dep_libpng)
