# The save benchmark (bench/save_bench.cpp): the whole save path against bare libjpeg and
# libpng. bench/run-save-bench.sh builds and runs it and adds cjpeg and ImageMagick.
add_executable(save_bench ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp)
target_compile_options(save_bench PRIVATE ${QUENVALE_WARNINGS})
target_link_libraries(save_bench PRIVATE imageconv JPEG::JPEG PNG::PNG)
if(NOT WIN32)
    # The intermediate file is written by the Linux program's own writer.
    target_link_libraries(save_bench PRIVATE quenvale_posix)
endif()
