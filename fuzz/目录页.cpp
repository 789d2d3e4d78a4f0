// 目录页：输入以 "/" 分成请求目标和各条目（每个条目的第一个字节的最低位说是不是文件夹）。
// 页面拆得开；标题和大标题还原后就是目标；每个链接先还原实体再百分号解码，正是只留一个开头 "/"
// 的目标、"/"、条目名（文件夹再加 "/"），链接里没有会截断路径的 "?" 和 "#"，也不以 "//" 开头。
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/公用.hpp"
#include "简易网页服务器/入口.hpp"

using namespace 模糊测试;
using namespace 简易网页服务器::入口;

namespace {

// 从 剩 里取出 前 与 后 之间的部分，剩 前进到 后 之后；格式不对时不成立。
std::string_view 取夹着的(std::string_view& 剩, std::string_view 前, std::string_view 后, std::string_view 页) {
  // The returned view points into the page, and 剩 only moves forward, so calls have to follow the
  // order of the page. An empty 前 always passes, which lets a caller continue from where the last
  // call stopped.
  必须(剩.starts_with(前), "页面在这里不是期望的固定文字", 页);
  剩.remove_prefix(前.size());
  const std::size_t 位 = 剩.find(后);
  必须(位 != std::string_view::npos, "页面缺了结尾的固定文字", 页);
  const std::string_view 中 = 剩.substr(0, 位);
  剩.remove_prefix(位 + 后.size());
  return 中;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  初始化库();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* 数据, std::size_t 大小) {
  const std::vector<std::string_view> 段 = 切段(视图(数据, 大小), '/');
  // 目标：服务器交来的是以 "/" 开头的解码路径；段里没有 "/"，这里补上，再用 "|" 表示内部的 "/"
  std::string 目标 = "/" + std::string(段[0]);
  for (char& 符 : 目标)
    if (符 == '|') 符 = '/';
  std::vector<目录条目> 条目;
  std::vector<std::pair<std::string, bool>> 期望;  // 页上应有的条目，按顺序
  for (std::size_t 序 = 1; 序 < 段.size(); ++序) {
    if (段[序].empty()) continue;
    // The first byte is used up as the flag and is not part of the name: "1abc" is a folder "abc"
    // because '1' is 0x31, and "0abc" is a file "abc".
    const bool 是文件夹 = static_cast<unsigned char>(段[序][0]) & 1;
    const std::string 名(段[序].substr(1));
    if (名.empty() || 名.find('\0') != std::string::npos) continue;  // 文件名里不会有
    条目.emplace_back(字符串::复制(名), 爻(是文件夹));
    // "." and ".." are still handed to the page builder but are not expected back, so the page has
    // to leave them out.
    if (名 != "." && 名 != "..") 期望.emplace_back(名, 是文件夹);
  }
  const std::string 页(编制目录网页(字符串::复制(目标), 列<目录条目>::从向量(条目)).视图());

  // 基 is the prefix each link should decode to. A target of "//a" becomes "/a" and then "/a/",
  // while "/" stays as it is.
  std::string 基 = 目标;
  while (基.starts_with("//")) 基.erase(0, 1);
  if (!基.ends_with('/')) 基 += '/';

  std::string_view 剩 = 页;
  const std::string_view 标题 = 取夹着的(
      剩, "<!doctype html><html><head><meta charset=\"utf-8\"><title>目录 ", "</title></head><body><h1>目录 ", 页);
  必须(还原网页实体(标题) == 目标, "标题还原后不是请求目标", 页);
  // Restoring entities leaves a raw "<" unchanged, so the comparison above would accept it; this
  // check is what demands the escaping.
  必须(标题.find_first_of("<>\"") == std::string_view::npos, "标题里有没转义的 <、> 或引号", 页);
  const std::string_view 大标题 = 取夹着的(剩, "", "</h1><ul>", 页);
  必须(大标题 == 标题, "大标题与标题不同", 页);
  for (const auto& [名, 是文件夹] : 期望) {
    const std::string_view 链接 = 取夹着的(剩, "<li><a href=\"", "\">", 页);
    const std::string_view 文字 = 取夹着的(剩, "", "</a></li>", 页);
    const std::string 显示名 = 名 + (是文件夹 ? "/" : "");
    必须(链接.find_first_of("<>\"?#") == std::string_view::npos, "链接里有没转义或没编码的字节", 页);
    必须(!链接.starts_with("//"), "链接以 \"//\" 开头，浏览器会当作另一台主机", 页);
    // Entities go first because the percent-encoded address sits inside an HTML attribute, so the
    // layers come off from the outside in.
    const auto 解 = 参照百分号解码(还原网页实体(链接));
    必须(解 && *解 == 基 + 显示名, "链接解码后不是 基 加条目名", 页);
    必须(文字.find_first_of("<>\"") == std::string_view::npos && 还原网页实体(文字) == 显示名,
         "链接文字还原后不是显示名", 页);
  }
  // The comparison is exact, so an entry too many, or one out of its place at the end, is still in
  // 剩 and fails here.
  必须(剩 == "</ul></body></html>", "条目之后不是页尾", 页);
  return 0;
}
