// 入口模块里为可靠与安全而设的纯函数：接受失败的分类，目录页链接的基。
#include "简易网页服务器/入口.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace 简易网页服务器::入口;

TEST(接受失败, 新连接上的错误再接受而资源一时用完稍候而监听坏了停) {
  struct {
    int 错误号;
    接受失败处置 期望;
  } 用例[] = {
      {ENETDOWN, 接受失败处置::再接受},     {EPROTO, 接受失败处置::再接受},
      {ENOPROTOOPT, 接受失败处置::再接受},  {EHOSTDOWN, 接受失败处置::再接受},
      {ENONET, 接受失败处置::再接受},       {EHOSTUNREACH, 接受失败处置::再接受},
      {EOPNOTSUPP, 接受失败处置::再接受},   {ENETUNREACH, 接受失败处置::再接受},
      {ECONNABORTED, 接受失败处置::再接受}, {EMFILE, 接受失败处置::稍候再接受},
      {ENFILE, 接受失败处置::稍候再接受},   {ENOBUFS, 接受失败处置::稍候再接受},
      {ENOMEM, 接受失败处置::稍候再接受},   {EBADF, 接受失败处置::停止服务},
      {EINVAL, 接受失败处置::停止服务},     {ENOTSOCK, 接受失败处置::停止服务},
      {EFAULT, 接受失败处置::停止服务},     {EPERM, 接受失败处置::停止服务},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::strerror(例.错误号));
    // The table holds positive errno values, while the function takes the negated form, as in
    // -EMFILE.
    EXPECT_EQ(接受失败怎么办(-例.错误号), 例.期望);
  }
  // 不是负的 errno 的状态（解析器代码、极端值）也不当作能恢复的
  for (整数 状态 : {整数{-20002}, 整数{0}, 整数{EMFILE}, INT64_MIN, INT64_MAX}) {
    // 整数{EMFILE} shows that the sign matters: -EMFILE means wait and accept again, but the
    // positive number stops the service.
    SCOPED_TRACE(状态);
    EXPECT_EQ(接受失败怎么办(状态), 接受失败处置::停止服务);
  }
}

TEST(目录页, 链接的基只有一个开头的斜杠而标题照原样) {
  // One file and one folder, because a folder gets a slash after its name in both link and text.
  const 列<目录条目> 条目 = 列<目录条目>::接上(
      {字符串("x.txt"), 阴}, 列<目录条目>::接上({字符串("子"), 阳}, 列<目录条目>()));
  struct {
    std::string_view 目标, 链接基;
  } 用例[] = {
      {"//名/", "/名/"}, {"//名", "/名/"},   {"///名/", "/名/"}, {"////a//b", "/a//b/"},
      {"//", "/"},       {"///", "/"},       {"/", "/"},         {"/a//b/", "/a//b/"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.目标));
    const std::string 基(例.链接基);
    // Leading slashes shrink to one, a missing final slash is added, and inner ones stay:
    // "////a//b" gives the base "/a//b/".
    EXPECT_EQ(目录条目网页(字符串::复制(例.目标), 条目).视图(),
              "<li><a href=\"" + 基 + "x.txt\">x.txt</a></li><li><a href=\"" + 基 + "子/\">子/</a></li>");
    const std::string 页(编制目录网页(字符串::复制(例.目标), 条目).视图());
    EXPECT_NE(页.find("<title>目录 " + std::string(例.目标) + "</title>"), std::string::npos) << 页;
    EXPECT_NE(页.find("<h1>目录 " + std::string(例.目标) + "</h1>"), std::string::npos) << 页;
    // A browser reads a link starting with "//" as naming another host, so "//名/x.txt" would leave
    // this server; the title and heading may still show the target as it came.
    EXPECT_EQ(页.find("href=\"//"), std::string::npos) << 页;
  }
}
