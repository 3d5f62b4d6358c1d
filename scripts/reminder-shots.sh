#!/usr/bin/env bash
# Screenshots of the maturity reminders under Xvfb with openbox: one investment due, then several,
# each over the main window as the program shows them once it has started.
# Usage: scripts/reminder-shots.sh PROGRAM_DIR OUT_FOLDER
set -euo pipefail
src=$(cd "$1" && pwd); out=$(mkdir -p "$2" && cd "$2" && pwd)
source "$(dirname "$0")/program-copy.sh" "$src" reminders
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -u
    work=$1; out=$2
    openbox >/dev/null 2>&1 & sleep 1
    db="$work/syslib/funlib.mdb"
    day() { date -d "$1" +%Y-%m-%d; }
    # The first start makes the database.
    "$work/quillet" >/dev/null 2>&1 & pid=$!
    sleep 4
    dlg=$(xdotool search --name "系统初始化" | head -n1)
    xdotool mousemove --window "$dlg" 70 215 click 1; sleep 1; xdotool key Return; sleep 0.5
    kill $pid; wait $pid 2>/dev/null
    sqlite3 "$db" "INSERT INTO myoutdo(name,fin,fout,fda,fda2,dem) VALUES
        (\"稳健理财三个月\",100000000,102345600,\"$(day -3month)\",\"$(day +2day)\",\"\")"
    "$work/quillet" >/dev/null 2>&1 & pid=$!
    sleep 5; import -window root "$out/reminder-one.png"
    kill $pid; wait $pid 2>/dev/null
    rm -rf "$work/config/Quillet/quillet.conf"
    sqlite3 "$db" "INSERT INTO myoutdo(name,fin,fout,fda,fda2,dem) VALUES
        (\"网贷项目甲\",50000000,51000000,\"$(day -2month)\",\"$(day -5day)\",\"\"),
        (\"基金定投\",20000000,21000000,\"$(day -1month)\",\"$(day today)\",\"\")"
    "$work/quillet" >/dev/null 2>&1 & pid=$!
    sleep 5; import -window root "$out/reminder-several.png"
    kill $pid; wait $pid 2>/dev/null
' _ "$work" "$out"
ls "$out"
