# 回声服务器的手写步进写法：测试（tests/examples/回声服务器测试.cpp）与回声对比基准拿它和协程写的示例对照。
if(BUILD_TESTING OR TOVRA_BENCH)
  add_executable(step_echo_server tests/examples/步进回声服务器.cpp)
  target_link_libraries(step_echo_server PRIVATE tovra_program)
  set_target_properties(step_echo_server PROPERTIES
    OUTPUT_NAME 步进回声服务器 RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/examples)
endif()
