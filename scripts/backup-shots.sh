#!/usr/bin/env bash
# Screenshots of the backups under Xvfb with openbox: the dialog 备份与恢复 with several backups
# (older ones written beforehand with the sqlite3 shell, today's taken by the program itself at
# start), the question before a restore, the refusal of a copy that carries a trigger of its own,
# 立即备份 of a large database behind its progress window, stopped with 取消, the key exported with
# its passphrase, and the restore of another machine's copy offering the key import.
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
    # A copy from another machine: its passwords sealed with a key this one does not have.
    foreign="$work/syslib/backup/funlib-$(date -d "-4 day" +%Y%m%d)-0815.mdb"
    cp "$work/syslib/backup/funlib-$(date -d "-5 day" +%Y%m%d)-0815.mdb" "$foreign"
    sqlite3 "$foreign" "DELETE FROM keycheck; INSERT INTO keycheck (value) VALUES (\"from-another-machine\");"
    sqlite3 "$db" "INSERT INTO mycount(fin,fm,fda,dem) VALUES (\"广告点击\",7000,\"$(date +%Y-%m-%d)\",\"今天\")"
    # Enough entries that a backup takes a few seconds.
    sqlite3 "$db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500000)
      INSERT INTO mycount(fin,fm,fda,dem) SELECT \"来源\" || (i % 50), i * 100, \"2025-06-01\", \"备注\" || i FROM n"
    "$work/quillet" >/dev/null 2>&1 & pid=$!
    sleep 5
    win=$(xdotool search --name "QuilletV1.0" | head -n1)
    click 28 10; sleep 0.5; xdotool key r; sleep 1.5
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
    shot 07-key-line 0.5
    # 导出密钥…: where to, then the passphrase twice.
    xdotool mousemove --window "$bk" 488 323 click 1; sleep 1.5
    xdotool type --delay 10 "$work/quillet-key.qkey"; xdotool key Return; sleep 1
    xdotool type --delay 20 "Green-Teapot-2026"; xdotool key Tab; xdotool type --delay 20 "Green-Tea"
    shot 08-export-passphrase-differs 0.5
    xdotool type --delay 20 "pot-2026"
    shot 09-export-passphrase 0.5
    xdotool key Return
    shot 10-export-done 3
    xdotool key Return
    shot 11-key-line-exported 1
    # The copy from another machine, restored: the key import is offered.
    xdotool mousemove --window "$bk" 120 70 click 1; sleep 0.3
    xdotool key Home Down Down Down Down; sleep 0.3
    xdotool key Tab Tab; sleep 0.2; xdotool key space; sleep 1
    xdotool key Return
    shot 12-restore-offers-key-import 10
    ls -l "$work/syslib/backup" >&2
    kill $pid; wait $pid 2>/dev/null
' _ "$work" "$out" "$here"
ls "$out"
