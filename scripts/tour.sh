#!/usr/bin/env bash
# Walks through the program as a user would, under Xvfb with the openbox window manager, and saves a
# screenshot of each page: the set-up of a fresh database, the accounts page, the income page and
# its chart, the investments page. Sample records are written with the sqlite3 shell.
# Usage: scripts/tour.sh PROGRAM_DIR OUT_FOLDER
set -euo pipefail
src=$(cd "$1" && pwd); out=$(mkdir -p "$2" && cd "$2" && pwd)
source "$(dirname "$0")/program-copy.sh" "$src" tour
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -u
    work=$1; out=$2
    openbox >/dev/null 2>&1 & sleep 1
    "$work/quillet" >/dev/null 2>&1 & pid=$!
    shot() { sleep "${2:-1}"; import -window root "$out/$1.png"; }
    click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
    shot 00-setup 4
    # The set-up dialog: "开始初始化", then the notice that it worked.
    dlg=$(xdotool search --name "系统初始化" | head -n1)
    xdotool mousemove --window "$dlg" 70 215 click 1; sleep 1
    shot 01-setup-done 0.5
    xdotool key Return; sleep 1
    db="$work/syslib/funlib.mdb"
    today=$(date +%Y-%m)
    sqlite3 "$db" "INSERT INTO weblb(title) VALUES (\"网赚项目\"),(\"挂机赚钱\");
      INSERT INTO reginfo(webname,weburl,regname,pass,lb,dem) VALUES
        (\"点击赚\",\"http://click.example\",\"小王\",\"pw123\",\"网赚项目\",\"每天签到一次，月底结算\"),
        (\"问卷站\",\"http://survey.example\",\"wang2026\",\"secret\",\"网赚项目\",\"\");
      INSERT INTO mylb(lb) VALUES (\"问卷调查\"),(\"广告点击\");
      INSERT INTO mycount(fin,fm,fda,dem) VALUES
        (\"问卷调查\",1234500,\"$today-01\",\"第一笔\"),
        (\"广告点击\",99999999990,\"$today-02\",\"很大的一笔收入\"),
        (\"问卷调查\",1,\"$today-03\",\"表情😀与生僻字𠀀，一段很长的中文备注，列宽跟着最长的文字\"),
        (\"广告点击\",1000000073000,\"$(date -d -2month +%Y-%m)-05\",\"大额\"),
        (\"问卷调查\",123456789,\"$(date -d -1month +%Y-%m)-05\",\"\");
      INSERT INTO mymb(year1,month1,mm) VALUES (\"$(date +%Y)\",\"$(date +%-m)\",20000);
      INSERT INTO myoutdo(name,fin,fout,fda,fda2,dem) VALUES
        (\"理财一号\",100000000,112345678,\"$today-01\",\"2027-06-30\",\"半年期\");"
    win=$(xdotool search --name "QuilletV1.0" | head -n1)
    shot 02-welcome 0.5
    # Toolbar buttons are 79 pixels wide, below the menu bar.
    bar=40
    click $((79*2+40)) $bar; shot 03-accounts
    click 60 85; shot 04-accounts-category
    click $((79*3+40)) $bar; shot 05-income
    click 330 85; shot 06-chart
    click $((79*4+40)) $bar; shot 07-investments
    # From the grid, Tab goes on to the next controls; a focused toolbar button shows it.
    click 600 300; for i in 1 2 3 4 5 6 7; do xdotool key Tab; sleep 0.1; done; shot 07-investments-focus 0.5
    # The category dialog: deleting a category that still has accounts is refused.
    click $((79*2+40)) $bar; sleep 0.5
    click 88 498; sleep 1
    cat=$(xdotool search --name "类别维护" | head -n1)
    xdotool mousemove --window "$cat" 60 40 click 1; sleep 0.3
    shot 08-category-dialog 0.5
    xdotool mousemove --window "$cat" 440 300 click 1; sleep 1
    shot 09-category-confirm 0.3
    xdotool key Return; shot 10-category-refused 1
    xdotool key Return; sleep 0.5; xdotool key Escape; sleep 0.5
    # The dialogs of the menus and the toolbar, each closed with Esc.
    click 28 10; sleep 0.5; click 60 32; shot 12-background-dialog 1; xdotool key Escape; sleep 0.5
    click $((79*5+40)) $bar; shot 13-group-dialog 1; xdotool key Escape; sleep 0.5
    click $((79*6+40)) $bar; shot 14-donation-dialog 1; xdotool key Escape; sleep 0.5
    click 90 10; sleep 0.5; click 120 78; shot 15-about-dialog 1; xdotool key Escape; sleep 0.5
    click 90 10; sleep 0.5; click 120 55; sleep 2
    help=$(xdotool search --name "使用帮助" | head -n1)
    shot 16-help 0.5
    xdotool mousemove --window "$help" 68 48 click 1; shot 17-help-page 1
    xdotool mousemove --window "$help" 68 112 click 1; shot 18-help-chart 1
    xdotool windowclose "$help" 2>/dev/null || xdotool key --window "$help" ctrl+w; sleep 0.5
    # The key of the passwords lost: the accounts page says so once, and a reset of the key asks first.
    rm -f "$QUILLET_KEY_FILE"
    sqlite3 "$db" "INSERT INTO keycheck(value) VALUES (\"the check value of a key from another computer\")"
    click $((79*2+40)) $bar; sleep 0.5; click 60 85; shot 19-key-missing 1
    xdotool key Return; sleep 0.5
    click 28 10; shot 20-settings-menu 0.7
    xdotool key x; shot 21-reset-key-question 1
    xdotool key Escape; sleep 0.5
    # The reminders setting, worked with the keyboard: Tab to the days, a new value, Enter saves.
    click 28 10; sleep 0.5; xdotool key t; shot 22-reminder-settings 1
    xdotool key Tab; xdotool key ctrl+a; xdotool type 7; shot 23-reminder-settings-typed 0.5
    xdotool key Return; sleep 0.5
    grep -q "days=7" "$XDG_CONFIG_HOME/Quillet/quillet.conf" && echo "reminder setting saved: 7 days" >&2
    # Maximised, as the window manager does it.
    wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz; sleep 1
    click $((79*3+40)) $bar; shot 11-maximised-income 1.5
    kill $pid 2>/dev/null; wait $pid 2>/dev/null
    rm -f "/tmp/$QUILLET_INSTANCE"
' _ "$work" "$out"
ls "$out"
