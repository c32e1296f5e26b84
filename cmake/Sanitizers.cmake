# Sanitizer builds (the linux-asan preset): QUENVALE_SANITIZE=address,undefined compiles and
# links every target of ours with those sanitizers, and makes ctest run the tests with the
# sanitizer settings below, however ctest is started (`ctest --preset linux-asan` or plain
# `ctest` in the build folder).
#
# Libraries we do not build (Qt, xcb, libjpeg, libpng, GoogleTest) stay uninstrumented;
# AddressSanitizer still sees their heap through its malloc, which is why a few leaks of
# theirs need suppressing (tests/sanitizers/lsan.supp, each entry says why).
set(QUENVALE_SANITIZE "" CACHE STRING
    "Sanitizers for every target, e.g. address,undefined (empty: none)")

# How much longer a test may take than in the plain build: a test's TIMEOUT is its plain
# figure times this (sanitized programs run slower and hold more memory).
set(QUENVALE_TEST_TIME_FACTOR 1)

if(QUENVALE_SANITIZE)
    if(WIN32)
        message(FATAL_ERROR "QUENVALE_SANITIZE is for the Linux build only")
    endif()
    # Frame pointers keep the reports' stack traces whole with the fast unwinder; no
    # recovery from undefined behaviour, so a report always ends the program with an error.
    add_compile_options(-fsanitize=${QUENVALE_SANITIZE} -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${QUENVALE_SANITIZE})
    set(QUENVALE_TEST_TIME_FACTOR 2)

    # ctest reads this file before it starts any test, so every test process (and every
    # program a test script starts) inherits the settings. A setting already in the
    # environment wins, so one run can ask for something else (e.g. detect_leaks=0).
    #   halt_on_error / -fno-sanitize-recover: the first report ends the process;
    #   exitcode=23: a sanitizer's exit is told apart from the program's own failures;
    #   detect_leaks=1: leaks at exit are reports too (LeakSanitizer works here: the tests
    #   run without ptrace).
    set(_qv_supp ${PROJECT_SOURCE_DIR}/tests/sanitizers)
    set(QUENVALE_ASAN_OPTIONS
        "halt_on_error=1:detect_leaks=1:print_stacktrace=1:exitcode=23:detect_stack_use_after_return=1:check_initialization_order=1")
    set(QUENVALE_UBSAN_OPTIONS
        "halt_on_error=1:print_stacktrace=1:exitcode=23:suppressions=${_qv_supp}/ubsan.supp")
    set(QUENVALE_LSAN_OPTIONS
        "suppressions=${_qv_supp}/lsan.supp:print_suppressions=0:exitcode=23")
    set(_qv_env ${CMAKE_BINARY_DIR}/sanitizer_environment.cmake)
    file(WRITE ${_qv_env}
        "# Written by cmake/Sanitizers.cmake: the sanitizer settings for every test.\n")
    foreach(var ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS)
        file(APPEND ${_qv_env}
            "if(NOT DEFINED ENV{${var}})\n  set(ENV{${var}} \"${QUENVALE_${var}}\")\nendif()\n")
    endforeach()
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${_qv_env})
endif()
