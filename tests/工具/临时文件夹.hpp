// 测试用：一个新建的临时文件夹，对象没了就连同里面的一切删掉。
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace 测试工具 {

// Creates a uniquely named folder on construction and removes it with its contents on destruction;
// copying is deleted because two owners would remove the same folder.
class 临时文件夹 {
 public:
  // 在系统的临时文件夹下建 “名字前缀.XXXXXX”。
  explicit 临时文件夹(std::string_view 名字前缀) {
    std::string 模板 = (std::filesystem::temp_directory_path() / 名字前缀).string() + ".XXXXXX";
    // mkdtemp replaces the six X characters in place, so afterwards 模板 holds the real name.
    if (!::mkdtemp(模板.data())) throw std::runtime_error("mkdtemp");
    路径_ = 模板;
  }
  临时文件夹(const 临时文件夹&) = delete;
  临时文件夹& operator=(const 临时文件夹&) = delete;
  ~临时文件夹() {
    // With an error code remove_all reports failure without throwing a filesystem error, which
    // must not escape a destructor; a folder that cannot be removed is left behind silently.
    std::error_code 误;
    std::filesystem::remove_all(路径_, 误);
  }
  const std::filesystem::path& 路径() const { return 路径_; }
  // 里面一个条目的路径（不建它）。
  std::string 里的(std::string_view 名) const { return (路径_ / 名).string(); }

 private:
  std::filesystem::path 路径_;
};

}  // namespace 测试工具
