#!/usr/bin/env python3
"""A stand-in for the vendor's web server on 127.0.0.1, for screenshots and benchmarks.

Usage: vendor-server.py PORT [answer|hang]
  answer: the project list, the toolbar strip and the four information requests answer;
  hang:   every connection is accepted and never answered.
"""
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PROJECTS = """<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8"><title>网赚项目列表</title>
<style>body{font-family:"WenQuanYi Zen Hei",sans-serif;margin:0;background:#fff}
h1{background:#b8321e;color:#fff;margin:0;padding:12px 18px;font-size:20px}
.p{margin:10px 18px;padding:8px 12px;border:1px solid #e3c2b8}</style></head><body>
<h1>本周推荐的网赚项目（开发商服务器）</h1>""" + "".join(
    f'<div class="p"><b>项目 {i}：问卷调查平台</b><br>每完成一份问卷可得 2～15 元，满 50 元可提现到支付宝。</div>'
    for i in range(1, 41)) + "</body></html>"
STRIP = """<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#b8321e;color:#fff;font:bold 13px 'WenQuanYi Zen Hei'">
<div style="padding:4px 6px">开发商推荐<br>本周新项目上线</div></body></html>"""
ANSWERS = {
    "/myads/Ch/Index.asp": ("text/html; charset=utf-8", PROJECTS.encode()),
    "/mytop/index.htm": ("text/html; charset=utf-8", STRIP.encode()),
    "/getip.asp": ("text/html", b"<html><body>\r\n203.0.113.9\r\n</body></html>"),
    "/dt/getmsg.asp": ("text/html", "本周有三个新项目上线。\r\n请在“网赚项目列表”里查看。".encode("gb18030")),
    "/dt/getdv1.asp": ("text/html", b"1.2"),
    "/dt/getadurl2.asp": ("text/html", b"http://127.0.0.1/ad.htm"),
}
MODE = sys.argv[2] if len(sys.argv) > 2 else "answer"


class Handler(BaseHTTPRequestHandler):
    def answer(self):
        if MODE == "hang":
            time.sleep(3600)
            return
        path = self.path.split("?")[0]
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        if path not in ANSWERS:
            self.send_error(404)
            return
        kind, body = ANSWERS[path]
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = answer
    do_POST = answer

    def log_message(self, *args):
        pass


ThreadingHTTPServer.daemon_threads = True
ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
