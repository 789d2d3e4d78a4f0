# 连取.py 次数 网址：一个进程里用 urllib 一个接一个地 GET，正文读完丢掉；写一行“次数 正文总字节数”。
import sys
import urllib.request

次数, 网址 = int(sys.argv[1]), sys.argv[2]
总 = 0
for _ in range(次数):
    with urllib.request.urlopen(网址) as 答:
        总 += len(答.read())
print(次数, 总)
