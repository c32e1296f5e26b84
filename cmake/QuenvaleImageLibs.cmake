# libjpeg and libpng (with zlib) for the image-file converter.
# Linux: Debian's packages. Windows: built statically from Debian's sources (see
# cmake/WindowsDeps.cmake, which defines the same imported targets).
if(WIN32)
    include(WindowsDeps OPTIONAL RESULT_VARIABLE QUENVALE_WINDOWS_DEPS)
else()
    find_package(JPEG REQUIRED)
    find_package(PNG REQUIRED)
endif()
