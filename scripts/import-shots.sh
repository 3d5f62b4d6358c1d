#!/usr/bin/env bash
# Screenshots of an import under Xvfb with openbox: a GB18030 statement of a payment service (account
# lines, a tab-separated table mixing income and spending, a total) chosen through the menu, its
# preview, and the income listing afterwards; then the previews of a file with an irregular row, of a
# bank's file with decimal commas and of a WeChat-shaped .xlsx workbook.
# Usage: scripts/import-shots.sh PROGRAM_DIR OUT_FOLDER
set -euo pipefail
src=$(cd "$1" && pwd); out=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/program-copy.sh" "$src" import
month=$(date +%Y/%m)
python3 - "$work/statement.csv" "$month" <<'PY'
import sys
path, month = sys.argv[1], sys.argv[2]
rows = ["账户：张三（支付宝）", "起止日期：%s/01 - %s/28" % (month, month), "",
        "交易时间\t收/支\t金额（元）\t交易对方\t备注"]
items = [("01 09:12", "收入", "¥128.50", "问卷星", "问卷奖励"), ("02 10:30", "支出", "¥50.00", "话费充值", ""),
         ("03 21:05", "收入", "¥1,200.00", "点击赚", "月结"), ("05 08:00", "收入", "¥36.00", "众包平台", "标注任务 第12批"),
         ("06 12:44", "收入", "¥36.00", "众包平台", "标注任务 第12批"), ("07 19:20", "收入", "二十元", "问卷星", ""),
         ("08 07:45", "支出", "¥15.80", "早餐", ""), ("09 13:10", "收入", "(3.00)", "点击赚", "扣款"),
         ("10 16:00", "收入", "¥2,345.67", "写作平台", "稿费")]
for day, kind, amount, who, note in items:
    rows.append("%s/%s\t%s\t%s\t%s\t%s" % (month, day, kind, amount, who, note))
rows.append("合计：共 11 笔")
open(path, "wb").write(("\r\n".join(rows) + "\r\n").encode("gb18030"))
PY
printf '日期,金额,来源,备注\n2026-12-01,5,问卷星,第1笔\n2026-12-02,6,问卷星,第2笔\n2026-12-03,1,234.00,问卷星,月结\n2026-12-04,8,问卷星,第4笔\n2026-12-05,9\n' > "$work/irregular.csv"
printf '账号;6222 0000 1111\n日期;金额;摘要;对方\n01.12.2026;1.234,56;工资;公司\n02.12.2026;(12,00);手续费;银行\n03.12.2026;7.000,00;奖金;公司\n04.12.2026;5,00-;冲正;银行\n合计;8.217,56;;\n' > "$work/bank.csv"
/usr/bin/python3 - "$work/statement.xlsx" <<'PY'
import sys, datetime, openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "收支明细"
ws.append(["微信支付账单明细"])
ws.append(["交易时间", "交易类型", "交易对方", "收/支", "金额(元)", "备注"])
for day, kind, who, d, amount, note in [(1, "转账", "问卷星", "收入", 128.5, "/"), (2, "商户消费", "便利店", "支出", 15.8, "/"),
                                        (3, "微信红包", "点击赚", "收入", 1200, "月结"), (4, "零钱提现", "招商银行", "/", 300, "/")]:
    ws.append([datetime.datetime(2026, 12, day, 9, 30), kind, who, d, amount, note])
    ws.cell(row=ws.max_row, column=1).number_format = "yyyy-mm-dd hh:mm:ss"
wb.save(sys.argv[1])
PY
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -u
    work=$1; out=$2
    source "$3/walk.sh"
    first_start
    click 28 10; sleep 0.5; xdotool key i; sleep 1.5
    xdotool type --delay 10 "$work/statement.csv"; xdotool key Return
    shot 01-import-preview 2
    xdotool key Return; shot 02-import-done 1
    xdotool key Return; shot 03-income-after-import 1
    for name in irregular.csv bank.csv statement.xlsx; do
        click 28 10; sleep 0.5; xdotool key i; sleep 1.5
        xdotool type --delay 10 "$work/$name"; xdotool key Return
        shot "04-preview-${name%.*}-${name##*.}" 2
        xdotool key Escape; sleep 0.5
    done
    kill $pid; wait $pid 2>/dev/null
' _ "$work" "$out" "$here"
ls "$out"
