// 取到文件.mjs 网址 文件：Node 的 fetch 取网址，正文流进文件。客户端对比用。
import { createWriteStream } from "node:fs";
import { Readable } from "node:stream";
import { pipeline } from "node:stream/promises";

const [网址, 文件] = process.argv.slice(2);
const 答 = await fetch(网址);
await pipeline(Readable.fromWeb(答.body), createWriteStream(文件));
