# 子进程测试用的子程序：普通的 main，不带运行时；测试按 TOVRA_BUILD_DIR 找到它。
if(BUILD_TESTING)
  add_executable(subprocess_test_child tests/标准库/操作系统/子进程测试子程序.cpp)
  target_include_directories(subprocess_test_child PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(subprocess_test_child PROPERTIES
    OUTPUT_NAME 子进程测试子程序 RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
