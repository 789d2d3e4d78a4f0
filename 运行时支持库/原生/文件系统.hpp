#pragma once

#include "运行时支持库/原生/值.hpp"
