# 通道对比基准（bench/通道对比.sh）用的小程序：两个协程经有界的通道传整数。
if(TOVRA_BENCH)
  add_executable(bench_channel bench/程序/通道传数.cpp)
  target_link_libraries(bench_channel PRIVATE tovra_program)
  set_target_properties(bench_channel PROPERTIES OUTPUT_NAME 通道传数
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
