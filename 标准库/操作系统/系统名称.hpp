/// @file
/// 程序运行在哪个系统上：构建时定下的常量。
#pragma once

#include "运行时支持库/原生/值.hpp"

/// 模块 标准库/操作系统/系统名称：程序运行在哪个系统上。
namespace 标准库::操作系统::系统名称 {

void 初始化();

/// 为 Windows 构建时为阳。
爻 当前系统是微软Windows();
/// 为 macOS 构建时为阳。
爻 当前系统是苹果MacOS();
/// 为 Linux 构建时为阳。
爻 当前系统是Linux();

}  // namespace 标准库::操作系统::系统名称
