# GoogleTest for both builds, and one helper that registers a test executable.
enable_testing()

if(WIN32)
    # Debian's googletest sources, built with the mingw toolchain; ctest runs the
    # executables under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    if(NOT TARGET GTest::gtest_main)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
else()
    find_package(GTest REQUIRED)
endif()

# quenvale_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [ENVIRONMENT K=V ...])
# Each test executable is one ctest test: under Wine every process start costs, so the
# executable runs all its cases in one go.
function(quenvale_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_compile_options(${name} PRIVATE ${QUENVALE_WARNINGS})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main quenvale_includes)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
    if(T_ENVIRONMENT)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
endfunction()
