/*
 * Keeps one shared record per descriptor number, so that all code using a number meets the same
 * record. The table is a vector indexed by number; a record is made on first request and stays in
 * its slot until it is closed. Closing marks it and moves the table's reference into a queue of
 * newly closed handles, which is emptied through 取出新关闭的.
 */
#include "标准库/控制/描述符记录.hpp"

#include <algorithm>
#include <cstddef>

namespace 标准库::控制::描述符记录 {

// 按号码登记的记录；每个号码至多一个，表握着它的一份引用。
struct 表 {
  std::vector<记录*> 按号;
  std::vector<把手> 新关闭的;
  std::uint32_t 下一个序号 = 0;

  // 不在退出时拆：退出时拆掉的协程帧还会关它们的描述符，表得一直在。
  static 表& 这个() {
    static 表* 唯一 = new 表;
    return *唯一;
  }
  static bool 可用(整数 描述符) noexcept { return 描述符 >= 0 && 描述符 <= 2147483647; }
  记录* 现在的(整数 描述符) const noexcept {
    const auto 号 = static_cast<std::size_t>(描述符);
    return 号 < 按号.size() ? 按号[号] : nullptr;
  }
  记录* 新登记(整数 描述符) {
    const auto 号 = static_cast<std::size_t>(描述符);
    // Registering number 9 in a table of 8 slots grows it to max(10, 16) = 16; the added slots are
    // null.
    if (号 >= 按号.size()) 按号.resize(std::max(号 + 1, 按号.size() * 2), nullptr);
    记录* 记 = new 记录(描述符, ++下一个序号);
    ++记->计数_;
    按号[号] = 记;
    return 记;
  }
  // 标上已关闭、从号码上摘下；表的那份引用移进新关闭的，交给调度器。
  void 关(记录& 记) {
    if (记.已关闭_) return;
    记.已关闭_ = true;
    记.暂无可读 = false;
    // Taken before the table's count is dropped, so the record stays alive throughout.
    把手 握(&记);
    if (现在的(记.描述符_) == &记) {
      按号[static_cast<std::size_t>(记.描述符_)] = nullptr;
      --记.计数_;  // 表的那份转给 握（它已多记了一份）
    }
    新关闭的.push_back(std::move(握));
  }

  static 把手 取(整数 描述符) {
    if (!可用(描述符)) return {};
    表& 登记 = 这个();
    记录* 记 = 登记.现在的(描述符);
    return 把手(记 ? 记 : 登记.新登记(描述符));
  }
  static 把手 接管(整数 描述符) {
    if (!可用(描述符)) return {};
    表& 登记 = 这个();
    记录* 记 = 登记.现在的(描述符);
    if (记 && 记->有主_) {
      登记.关(*记);  // 号码又给出来了：旧主人的描述符早已关掉
      记 = nullptr;
    }
    if (!记) 记 = 登记.新登记(描述符);
    记->有主_ = true;
    return 把手(记);
  }
  static void 放手(记录& 记) { 记.有主_ = false; }
};

把手 取(整数 描述符) { return 表::取(描述符); }

把手 接管(整数 描述符) { return 表::接管(描述符); }

void 放手(记录& 记) { 表::放手(记); }

记录* 查(整数 描述符) noexcept { return 表::可用(描述符) ? 表::这个().现在的(描述符) : nullptr; }

// This is the slot count, not the highest number in use; doubling can leave it larger.
整数 号码上限() noexcept { return static_cast<整数>(表::这个().按号.size()); }

void 将关闭(整数 描述符) {
  if (!表::可用(描述符)) return;
  if (记录* 记 = 表::这个().现在的(描述符)) 表::这个().关(*记);
}

void 标记关闭(记录& 记) { 表::这个().关(记); }

std::vector<把手> 取出新关闭的() { return std::exchange(表::这个().新关闭的, {}); }

bool 有新关闭的吗() noexcept { return !表::这个().新关闭的.empty(); }

// 表在第一次用到时做出；这里没有要在启动时做的。
void 初始化() {}

}  // namespace 标准库::控制::描述符记录
