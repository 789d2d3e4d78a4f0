/*
 * Prepares the process, initialises the standard library modules, then starts the application.
 */
#include "运行时支持库/原生/程序入口.hpp"

#include "运行时支持库/原生/运行时栈.hpp"

void Tovra_程序入口() {
  Tovra_初始化标准库模块();
  应用初始化();
}

int main(int 参数个数, char** 参数表) {
  运行时::准备进程(参数个数, 参数表);
  Tovra_程序入口();
  return 0;
}
