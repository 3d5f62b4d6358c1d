#!/usr/bin/env bash
# Screenshots of the passwords' key moved to a new machine that has a desktop secret store (GNOME
# Keyring on a bus of the walk's own): the backup dialog's key line read first, a copy from another
# machine restored, the key import it offers, a wrong passphrase said in the dialog, 取消; after the
# restart the accounts page's notice; then 导入密钥… from 备份与恢复 with the right passphrase, and
# the passwords read. The other machine's database and key file are written by other-machine.py
# from the formats alone.
# Usage: scripts/key-shots.sh PROGRAM_DIR OUT_FOLDER
set -euo pipefail
src=$(cd "$1" && pwd); out=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/program-copy.sh" "$src" keys
unset QUILLET_SECRET_STORE QUILLET_KEY_FILE
mkdir -p "$work/runtime" "$work/data" && chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" HOME="$work"
bus=$(dbus-daemon --config-file="$here/../tests/support/private-bus.conf" --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | head -n1)
trap 'kill $(echo "$bus" | tail -n1) 2>/dev/null; rm -rf "$work"' EXIT
echo -n walk-password | gnome-keyring-daemon --unlock --daemonize --components=secrets >/dev/null
sleep 1
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -u
    work=$1; out=$2; here=$3
    source "$here/walk.sh"
    first_start
    kill $pid; wait $pid 2>/dev/null; rm -f "/tmp/$QUILLET_INSTANCE"
    db="$work/syslib/funlib.mdb"
    mkdir -p "$work/syslib/backup"
    copy="$work/syslib/backup/funlib-$(date -d "-1 day" +%Y%m%d)-0815.mdb"
    cp "$db" "$copy"
    python3 "$here/other-machine.py" "$copy" "$work/quillet-key-other.qkey" "Green-Teapot-2026"
    "$work/quillet" >/dev/null 2>&1 & pid=$!
    sleep 5
    win=$(xdotool search --name "QuilletV1.0" | head -n1)
    # 备份与恢复: its key line asks the secret store on the window'"'"'s thread.
    click 28 10; sleep 0.5; xdotool key r; sleep 1.5
    shot 01-backups-key-line 0.5
    bk=$(xdotool search --name "备份与恢复" | head -n1)
    xdotool mousemove --window "$bk" 120 70 click 1; sleep 0.3
    xdotool key End; sleep 0.3
    xdotool key Tab Tab; sleep 0.2; xdotool key space; sleep 1
    xdotool key Return
    shot 02-restore-offers-key-import 4
    xdotool key Return; sleep 1.5
    xdotool type --delay 10 "$work/quillet-key-other.qkey"; xdotool key Return; sleep 1
    shot 03-passphrase-asked 0.5
    xdotool type --delay 20 "Green-Teapot-2025"; xdotool key Return
    shot 04-wrong-passphrase-said-in-place 4
    xdotool key Escape
    shot 05-cancelled-restarting 1
    xdotool key Return
    sleep 6
    win=$(xdotool search --name "QuilletV1.0" | head -n1)
    pid=$(pgrep -f "$work/quillet" | head -n1)
    click $((79*2+40)) 40; sleep 0.5; click 60 85
    shot 06-accounts-notice 1
    xdotool key Return; sleep 0.5
    shot 07-accounts-undecryptable 0.5
    click 28 10; sleep 0.5; xdotool key r; sleep 1.5
    bk=$(xdotool search --name "备份与恢复" | head -n1)
    shot 08-backups-before-import 0.5
    xdotool mousemove --window "$bk" 486 274 click 1; sleep 1.5
    xdotool type --delay 10 "$work/quillet-key-other.qkey"; xdotool key Return; sleep 1
    xdotool type --delay 20 "Green-Teapot-2026"; xdotool key Return
    shot 09-key-imported 5
    xdotool key Return; sleep 0.5; xdotool key Escape; sleep 0.5
    click 60 85
    shot 10-passwords-read 1
    secret-tool lookup server Quillet user database-key >/dev/null && echo "the key is in the keyring" >&2
' _ "$work" "$out" "$here"
ls "$out"
