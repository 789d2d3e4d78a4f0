# asyncio 上一般人会写的回声服务器（流接口）。用法：python3 asyncio回声.py 端口
import asyncio
import sys


async def 服务(读者, 写者):
    try:
        while True:
            数据 = await 读者.read(65536)
            if not 数据:
                break
            写者.write(数据)
            await 写者.drain()
    except ConnectionError:
        pass
    finally:
        写者.close()


async def 主():
    服务器 = await asyncio.start_server(服务, "127.0.0.1", int(sys.argv[1]), backlog=1024)
    print("ready", flush=True)
    async with 服务器:
        await 服务器.serve_forever()


asyncio.run(主())
