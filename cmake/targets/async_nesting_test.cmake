# 异步嵌套测试用的子程序：测试在 8 MiB 的栈限度下启动它，看一万层嵌套的等待放不放得下。
# Clang 的消毒构建（-O0）里，子程序自己那个函数的临时值每层就占四百多字节，量的就成了测试代码
# 而不是调度器：Clang 下它按 -O1 编译（仍带消毒）。GCC 不优化时反而更省，照常编译。
if(BUILD_TESTING)
  add_executable(async_nesting_child tests/标准库/控制/异步嵌套子程序.cpp)
  target_link_libraries(async_nesting_child PRIVATE tovra_program)
  target_compile_options(async_nesting_child PRIVATE $<$<CXX_COMPILER_ID:Clang>:-O1>)
  set_target_properties(async_nesting_child PROPERTIES
    OUTPUT_NAME 异步嵌套子程序 RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
