# 浸泡测试（bench/浸泡测试.sh）的客户：并发地送混着的请求，逐字节核对，量服务器的描述符与内存。
if(TOVRA_BENCH)
  find_package(Threads REQUIRED)
  add_executable(bench_soak_client bench/程序/浸泡客户.cpp)
  target_link_libraries(bench_soak_client PRIVATE Threads::Threads)
  set_target_properties(bench_soak_client PROPERTIES OUTPUT_NAME 浸泡客户
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
