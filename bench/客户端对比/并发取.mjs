// 并发取.mjs 次数 并发数 网址：Node 的 fetch 取同一个网址若干次，同时最多 并发数 个在路上，正文读完丢掉；
// 写一行“次数 正文总字节数”。客户端对比并发用。
const [次数文字, 并发文字, 网址] = process.argv.slice(2);
const 次数 = Number(次数文字);
let 发出 = 0;
let 总 = 0;
async function 一路() {
  while (发出 < 次数) {
    ++发出;
    const 答 = await fetch(网址);
    if (答.status !== 200) throw new Error(`答的不是 200：${答.status}`);
    总 += (await 答.arrayBuffer()).byteLength;
  }
}
await Promise.all(Array.from({ length: Number(并发文字) }, 一路));
console.log(次数, 总);
