/*
 * Looks up one environment variable or copies out the whole environment as name and value pairs.
 */
#include "运行时支持库/原生/环境变量.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern char** environ;

std::pair<爻, 字符串> Tovra_环境变量_读取(const 字符串& 名字) {
  // 含 "=" 的名字会被 getenv 错配到别的变量的值里（"A=B" 配上值为 "B=C" 的 A）
  const std::string_view 名 = 名字.视图();
  // A zero byte would cut the name short for getenv and so ask for a different variable.
  if (名.empty() || 名.find('=') != std::string_view::npos || 名.find('\0') != std::string_view::npos)
    return {阴, 字符串()};
  const char* 值 = std::getenv(名字.数据());
  if (!值) return {阴, 字符串()};
  return {阳, 字符串::复制(值)};
}

列<std::pair<字符串, 字符串>> Tovra_环境变量_全部() {
  std::vector<std::pair<字符串, 字符串>> 各项;
  for (char** 处 = environ; 处 && *处; ++处) {
    const std::string_view 条目 = *处;
    const std::size_t 等号 = 条目.find('=');
    if (等号 == std::string_view::npos) continue;
    // Splits at the first "=", so "A=B=C" gives "A" and "B=C".
    各项.emplace_back(字符串::复制(条目.substr(0, 等号)), 字符串::复制(条目.substr(等号 + 1)));
  }
  return 列<std::pair<字符串, 字符串>>::从向量(std::move(各项));
}
