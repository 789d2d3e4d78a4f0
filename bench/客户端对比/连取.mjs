// 连取.mjs 次数 网址：一个进程里用 fetch 一个接一个地 GET，正文读完丢掉；写一行“次数 正文总字节数”。
const [次数文字, 网址] = process.argv.slice(2);
const 次数 = Number(次数文字);
let 总 = 0;
for (let 第 = 0; 第 < 次数; ++第) {
  const 答 = await fetch(网址);
  总 += (await 答.arrayBuffer()).byteLength;
}
console.log(次数, 总);
