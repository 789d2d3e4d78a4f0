/*
 * Reads the wall clock in milliseconds since 1970 and finds the local offset from UTC that applies
 * at a given second.
 */
#include "运行时支持库/原生/时间.hpp"

#include <cerrno>
#include <cstdint>
#include <ctime>

整数 Tovra_时间_墙上时钟毫秒() {
  timespec 此刻{};
  ::clock_gettime(CLOCK_REALTIME, &此刻);
  // 1970 年之前秒为负、纳秒仍为正：两项相加就是向下取整
  return static_cast<整数>(此刻.tv_sec) * 1000 + 此刻.tv_nsec / 1000000;
}

std::pair<整数, 整数> Tovra_时间_本地偏移秒(整数 秒) {
  // localtime_r 不必重读 TZ：先 tzset，程序中途改了 TZ 也照新的算
  ::tzset();
  const std::time_t 那时 = static_cast<std::time_t>(秒);
  std::tm 分解{};
  errno = 0;
  // errno was cleared above, so a failure that leaves it at 0 still gives a negative status.
  if (!::localtime_r(&那时, &分解)) return {errno != 0 ? -errno : -EOVERFLOW, 0};
  return {0, static_cast<整数>(分解.tm_gmtoff)};
}
