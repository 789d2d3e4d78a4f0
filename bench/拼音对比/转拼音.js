// 转写对比的 JavaScript 一边：node 转拼音.js 文件 结果
// 把文件转成无调拼音，只留字母与数字（与我们的输出同一形式）写进结果文件；
// 标准输出上一行：转写本身的秒数与输入的字节数。
'use strict';
const fs = require('fs');
const { pinyin } = require('pinyin-pro');

const [文件, 结果] = process.argv.slice(2);
const 文字 = fs.readFileSync(文件, 'utf8');
const 始 = process.hrtime.bigint();
const 拼音 = pinyin(文字, { toneType: 'none', type: 'string' }).replace(/[^A-Za-z0-9]/g, '').toLowerCase();
const 秒 = Number(process.hrtime.bigint() - 始) / 1e9;
fs.writeFileSync(结果, 拼音);
console.log(秒.toFixed(3), Buffer.byteLength(文字));
