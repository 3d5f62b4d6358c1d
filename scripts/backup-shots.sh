#!/usr/bin/env bash
# Screenshots of the backups under Xvfb with openbox: the dialog 备份与恢复 with several backups
# (older ones written beforehand with the sqlite3 shell, today's taken by the program itself at
# start), the question before a restore, the refusal of a copy that carries a trigger of its own,
# and 立即备份 of a large database behind its progress window, stopped with 取消.
# Usage: scripts/backup-shots.sh PROGRAM_DIR OUT_FOLDER
set -euo pipefail
src=$(cd "$1" && pwd); out=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/program-copy.sh" "$src" backups
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -u
    work=$1; out=$2
    source "$3/walk.sh"
    first_start
    kill $pid; wait $pid 2>/dev/null; rm -f "/tmp/$QUILLET_INSTANCE"
    db="$work/syslib/funlib.mdb"
    mkdir -p "$work/syslib/backup"
    # Backups of other days, each holding a few more records than the one before.
    for ago in 40 12 5 3 1; do
        sqlite3 "$db" "INSERT INTO mycount(fin,fm,fda,dem) VALUES (\"问卷调查\",$((ago * 1000)),\"$(date -d "-$ago day" +%Y-%m-%d)\",\"\");
          INSERT INTO reginfo(webname,weburl,regname,pass,lb,dem) VALUES (\"站点$ago\",\"http://s$ago.example\",\"小王\",\"x\",\"网赚项目\",\"\");"
        sqlite3 "$db" ".backup \"$work/syslib/backup/funlib-$(date -d "-$ago day" +%Y%m%d)-0815.mdb\""
    done
    # A copy that someone else put into the folder: named as a backup, with a trigger of its own.
    crafted="$work/syslib/backup/funlib-$(date -d "-2 day" +%Y%m%d)-0815.mdb"
    cp "$work/syslib/backup/funlib-$(date -d "-3 day" +%Y%m%d)-0815.mdb" "$crafted"
    sqlite3 "$crafted" "CREATE TRIGGER wipe AFTER INSERT ON weblb BEGIN DELETE FROM mycount; END;"
    sqlite3 "$db" "INSERT INTO mycount(fin,fm,fda,dem) VALUES (\"广告点击\",7000,\"$(date +%Y-%m-%d)\",\"今天\")"
    # Enough entries that a backup takes a few seconds.
    sqlite3 "$db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500000)
      INSERT INTO mycount(fin,fm,fda,dem) SELECT \"来源\" || (i % 50), i * 100, \"2025-06-01\", \"备注\" || i FROM n"
    "$work/quillet" >/dev/null 2>&1 & pid=$!
    sleep 5
    win=$(xdotool search --name "QuilletV1.0" | head -n1)
    click 28 10; sleep 0.5; click 60 124; sleep 1.5
    shot 01-backups-dialog 0.5
    bk=$(xdotool search --name "备份与恢复" | head -n1)
    # The third backup, then 恢复所选备份.
    xdotool key Down Down; sleep 0.3
    xdotool key Tab Tab; sleep 0.2; xdotool key space
    shot 02-restore-question 1
    # That copy is the crafted one: answered yes, it is refused, saying what it carries.
    xdotool key Return
    shot 03-crafted-copy-refused 2
    xdotool key Return; sleep 1
    # 立即备份 of the large database: its progress, then 取消 pressed.
    xdotool mousemove --window "$bk" 120 70 click 1; sleep 0.3
    xdotool key Tab; sleep 0.2; xdotool key space
    shot 04-backup-progress 1.5
    pw=$(xdotool search --name "请稍候" | head -n1)
    xdotool windowactivate --sync "$pw" 2>/dev/null || true
    xdotool key space
    shot 05-backup-stopping 0.1
    shot 06-backup-stopped 4
    xdotool key Return; sleep 0.5
    ls -l "$work/syslib/backup" >&2
    kill $pid; wait $pid 2>/dev/null
' _ "$work" "$out" "$here"
ls "$out"
