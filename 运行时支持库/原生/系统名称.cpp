/*
 * Tells which system the build targets, with platform macros choosing one constant answer for each
 * function.
 */
#include "运行时支持库/原生/系统名称.hpp"

// 构建时定下，运行时不去问系统。
#if defined(_WIN32)
爻 Tovra_运行于Windows() { return 阳; }
#else
爻 Tovra_运行于Windows() { return 阴; }
#endif

#if defined(__APPLE__) && defined(__MACH__)
爻 Tovra_运行于MacOS() { return 阳; }
#else
爻 Tovra_运行于MacOS() { return 阴; }
#endif

#if defined(__linux__)
爻 Tovra_运行于Linux() { return 阳; }
#else
爻 Tovra_运行于Linux() { return 阴; }
#endif
