# 客户端对比基准（bench/客户端对比.sh）用的小程序：一个进程里连着取同一个网址若干次。
if(TOVRA_BENCH)
  add_executable(bench_fetch_loop bench/程序/连取网页.cpp)
  target_link_libraries(bench_fetch_loop PRIVATE tovra_program)
  set_target_properties(bench_fetch_loop PROPERTIES OUTPUT_NAME 连取网页
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
