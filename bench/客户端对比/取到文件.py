# 取到文件.py 网址 文件：Python 的 urllib 取网址，正文写进文件（每次 1 MiB）。客户端对比用。
import shutil
import sys
import urllib.request

with urllib.request.urlopen(sys.argv[1]) as 答, open(sys.argv[2], "wb") as 文件:
    shutil.copyfileobj(答, 文件, 1 << 20)
