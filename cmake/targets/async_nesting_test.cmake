# 异步嵌套测试用的子程序：测试在 8 MiB 的栈限度下启动它。
add_executable(async_nesting_child tests/标准库/控制/异步嵌套子程序.cpp)
target_link_libraries(async_nesting_child PRIVATE tovra_program)
set_target_properties(async_nesting_child PROPERTIES
  OUTPUT_NAME 异步嵌套子程序 RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
