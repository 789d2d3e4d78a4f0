// 字符串、字节串与数的原生函数。全部不抛出；参数越界或结果超长时以固定消息中止程序。
// 位置一律是字节序数（从 0 起）。
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "运行时支持库/原生/值.hpp"

using 字符串数组 = std::vector<字符串>;

字符串 Tovra_字符串拼接(const 字符串& 甲, const 字符串& 乙);
爻 Tovra_字符串相等(const 字符串& 甲, const 字符串& 乙);
爻 Tovra_是子字符串(const 字符串& 部分, const 字符串& 整体);
整数 Tovra_字符串字节长度(const 字符串& 串);
整数 Tovra_字符串字节数组长度(const 字符串& 串);
字符串 Tovra_字符串获取字节数组(const 字符串& 串);
// 序数等于长度时给结尾零字节 0。
整数 Tovra_字符转整数(const 字符串& 串, 整数 序数);
// Takes 1 to 255; zero aborts here, though Tovra_字节串_单字节 accepts it.
字符串 Tovra_字节转字符串(整数 数);
// An offset equal to the length gives an empty string.
字符串 Tovra_子字符串从字节序数开始(const 字符串& 串, 整数 序数);
// An offset out of range gives 阴 and does not abort.
爻 Tovra_字符串匹配(const 字符串& 串, 整数 序数, const 字符串& 模式);
// The offset must be below the length, and the result starts at that very byte, without stepping
// back to the start of a character.
字符串 Tovra_字符串获取字节序数当前字符(const 字符串& 串, 整数 序数);
// (各字符, 个数)；拼回去即原串。
[[nodiscard]] std::pair<字符串数组, 整数> Tovra_获取通字符(const 字符串& 串);
// 各串依次连成一个新串。
字符串 Tovra_通字符拼接(std::span<const 字符串> 各串);

字节串 Tovra_字节串_空();
整数 Tovra_字节串_长度(const 字节串& 串);
整数 Tovra_字节串_取字节(const 字节串& 串, 整数 序数);
字节串 Tovra_字节串_从字符串(const 字符串& 串);
字节串 Tovra_字节串_单字节(整数 数);
字节串 Tovra_字节串_拼接(const 字节串& 甲, const 字节串& 乙);

整数 Tovra_整数加(整数 甲, 整数 乙);
整数 Tovra_整数乘(整数 甲, 整数 乙);
整数 Tovra_整数除(整数 甲, 整数 乙);
字符串 Tovra_整数转字符串(整数 数);
整数 Tovra_字符串转整数(const 字符串& 串);
小数 Tovra_小数加(小数 甲, 小数 乙);
小数 Tovra_小数减(小数 甲, 小数 乙);
小数 Tovra_小数乘(小数 甲, 小数 乙);
小数 Tovra_小数除(小数 甲, 小数 乙);
字符串 Tovra_小数转字符串(小数 数);
// NaN gives 0, and values out of range give the nearest 整数 limit.
整数 Tovra_小数转整数(小数 数);
小数 Tovra_整数转小数(整数 数);
小数 Tovra_字符串转小数(const 字符串& 串);
