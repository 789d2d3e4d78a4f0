// 程序运行在哪个系统上：构建时定下的常量，运行时不去问系统。
#pragma once

#include "运行时支持库/原生/值.hpp"

// 本构建只在所针对的系统上为阳。
爻 Tovra_运行于Windows();
爻 Tovra_运行于MacOS();
// On a system other than these three, each answers 阴.
爻 Tovra_运行于Linux();
