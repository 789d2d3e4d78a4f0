// docs/入门.md 里的每段程序就是 docs/示例/ 里的那个文件，一字不差；示例里的每个文件都在页上。
// 程序本身由 scripts/install-check.sh 对着装好的包构建、运行。
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
const fs::path 文档 = fs::path(TOVRA_SOURCE_DIR) / "docs";

std::string 读全(const fs::path& 路径) {
  std::ifstream 流(路径, std::ios::binary);
  std::ostringstream 全;
  全 << 流.rdbuf();
  return 全.str();
}

// 页上“`docs/示例/名.cpp`：”一行、一个空行之后的那个 ```cpp 代码块，按名字收起来。
std::map<std::string, std::string> 页上的程序(const std::string& 页) {
  std::map<std::string, std::string> 各段;
  const std::string 标 = "`docs/示例/", 引 = "`：\n\n```cpp\n", 关 = "```\n";
  for (auto 处 = 页.find(标); 处 != std::string::npos; 处 = 页.find(标, 处 + 1)) {
    const auto 名尾 = 页.find('`', 处 + 标.size());
    if (页.compare(名尾, 引.size(), 引) != 0) continue;  // 正文里提到的文件名，不引出代码块
    const auto 起 = 名尾 + 引.size();
    // The search starts one byte early, at the line break that ends the opening fence, so a block
    // whose closing fence follows at once is found as an empty program.
    const auto 止 = 页.find("\n" + 关, 起 - 1);
    if (止 == std::string::npos) break;
    // Adding one keeps the last line break in the text, because the files are compared with theirs
    // included.
    各段[页.substr(处 + 标.size(), 名尾 - 处 - 标.size())] = 页.substr(起, 止 + 1 - 起);
  }
  return 各段;
}

TEST(入门页, 代码块与示例文件一字不差) {
  const auto 各段 = 页上的程序(读全(文档 / "入门.md"));
  int 文件数 = 0;
  for (const auto& 项 : fs::directory_iterator(文档 / "示例")) {
    if (项.path().extension() != ".cpp") continue;
    ++文件数;
    const std::string 名 = 项.path().filename().string();
    SCOPED_TRACE(名);
    const auto 段 = 各段.find(名);
    // ASSERT leaves the test here, so the end iterator is not dereferenced below.
    ASSERT_NE(段, 各段.end()) << "页上没有这个程序";
    EXPECT_EQ(段->second, 读全(项.path()));
  }
  // Each file has already been found on the page, so equal counts mean that the page holds no
  // further program.
  EXPECT_EQ(static_cast<std::size_t>(文件数), 各段.size()) << "页上有 docs/示例/ 里没有的程序";
  // Without a minimum, an empty folder and a page with no programs would agree and pass.
  EXPECT_GE(文件数, 4);
}

}  // namespace
