# 程序入口测试用的子程序：带真正的 main，由测试作为子进程启动。
if(BUILD_TESTING)
  add_executable(entry_test_child tests/运行时支持库/原生/入口子程序.cpp)
  target_link_libraries(entry_test_child PRIVATE tovra_program)
  set_target_properties(entry_test_child PROPERTIES
    OUTPUT_NAME 入口子程序 RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
