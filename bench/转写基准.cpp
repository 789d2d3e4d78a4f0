// 转写对比的我们这一边（bench/转写对比.sh 调用它）：
//   转写基准 生成 文件 [MiB]   用一张固定的常用字表和固定的种子造中文散文（默认 8 MiB）
//   转写基准 转写 文件 结果    把文件整个读进一个串，转成无调拼音写进结果文件；
//                              标准输出上一行：转写本身的秒数与输入的字节数
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "运行时支持库/原生/转写.hpp"

namespace {

// 常用字，外加几个多音字；句读之间五到三十个字，约十句一行。
constexpr std::string_view 常用字 =
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子"
    "说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机"
    "当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心"
    "反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程"
    "展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期"
    "根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志"
    "世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每"
    "目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律"
    "叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感"
    "劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片";
constexpr std::string_view 句读[] = {"，", "。", "，", "，", "、", "；"};

int 生成(const char* 路径, std::size_t 大小) {
  const std::size_t 字数 = 常用字.size() / 3;  // 都是三字节的字
  std::mt19937 随机(20240611);
  std::uniform_int_distribution<std::size_t> 选字(0, 字数 - 1), 句长(5, 30), 选读(0, std::size(句读) - 1),
      行(0, 9);
  std::string 文字;
  文字.reserve(大小 + 128);
  while (文字.size() < 大小) {
    for (std::size_t 第 = 句长(随机); 第 > 0; --第) 文字 += 常用字.substr(3 * 选字(随机), 3);
    文字 += 句读[选读(随机)];
    if (行(随机) == 0) 文字 += '\n';
  }
  std::ofstream 出(路径, std::ios::binary);
  出.write(文字.data(), static_cast<std::streamsize>(文字.size()));
  return 出 ? 0 : 1;
}

int 转写(const char* 路径, const char* 结果路径) {
  // 直接读进一个串：进程里只有原文与结果各一份，峰值内存才看得出转写本身要多少
  std::ifstream 入(路径, std::ios::binary | std::ios::ate);
  const auto 大小 = static_cast<std::size_t>(入.tellg());
  入.seekg(0);
  串缓冲 缓冲(大小);
  if (!入.read(缓冲.数据(), static_cast<std::streamsize>(大小))) return 1;
  const 字符串 文字 = std::move(缓冲).成字符串(大小);
  const auto 始 = std::chrono::steady_clock::now();
  const 字符串 拼音 = Tovra_字符串转无调拼音(文字);
  const std::chrono::duration<double> 用时 = std::chrono::steady_clock::now() - 始;
  std::ofstream 出(结果路径, std::ios::binary);
  出.write(拼音.数据(), static_cast<std::streamsize>(拼音.大小()));
  std::printf("%.3f %zu %d\n", 用时.count(), 文字.大小(), 运行时::转写服务可用() ? 1 : 0);
  return 出 ? 0 : 1;
}

}  // namespace

int main(int 个数, char** 参数) {
  const std::string_view 做 = 个数 > 1 ? 参数[1] : "";
  if (做 == "生成" && (个数 == 3 || 个数 == 4))
    return 生成(参数[2], (个数 == 4 ? std::strtoull(参数[3], nullptr, 10) : 8) << 20);
  if (做 == "转写" && 个数 == 4) return 转写(参数[2], 参数[3]);
  std::fprintf(stderr, "用法：%s 生成 文件 [MiB] | 转写 文件 结果\n", 参数[0]);
  return 2;
}
