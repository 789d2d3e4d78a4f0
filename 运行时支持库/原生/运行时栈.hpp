// 原生层的全部 Tovra_ 函数。按关注点分文件声明，这里一并引入；只用其中一处的，直接引入那一个头文件。
#pragma once

#include "运行时支持库/原生/值.hpp"
#include "运行时支持库/原生/标记联合.hpp"
#include "运行时支持库/原生/字符串.hpp"
#include "运行时支持库/原生/控制台.hpp"
#include "运行时支持库/原生/终端.hpp"
#include "运行时支持库/原生/进程.hpp"
#include "运行时支持库/原生/值打印.hpp"
#include "运行时支持库/原生/异常处理.hpp"
#include "运行时支持库/原生/套接字.hpp"
#include "运行时支持库/原生/文件系统.hpp"
#include "运行时支持库/原生/时间.hpp"
#include "运行时支持库/原生/系统名称.hpp"
#include "运行时支持库/原生/子进程.hpp"
#include "运行时支持库/原生/多路等待.hpp"
#include "运行时支持库/原生/JSON字符串.hpp"
#include "运行时支持库/原生/转写.hpp"
