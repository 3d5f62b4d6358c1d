#!/usr/bin/env bash
# Installs Quillet into a temporary root (DESTDIR), starts the installed program under Xvfb with
# openbox as an ordinary user with a home folder of its own, completes the first run and adds an
# account with the keyboard, then checks where everything went: the database under the user's
# data folder, nothing new in the installed folder. Then the same with a copy of the program
# folder the user can write: the database beside the executable, as before.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
installed="$work/root/usr/lib/quillet"
[ -x "$installed/quillet" ] || fail "no program installed"
[ -L "$work/root/usr/bin/quillet" ] || fail "no quillet command"

# An X server anyone may use, and a window manager.
display=:$((100 + RANDOM % 500))
Xvfb "$display" -ac -screen 0 1280x800x24 >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1

# The user: nobody when this runs as root, so that the installed folder is not the user's to write.
as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi

# Runs the program at $1 as the user with home $2, drives it, stops it.
drive() {
    local program=$1 home=$2
    mkdir -p "$home/run"
    chmod 700 "$home/run"
    [ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$home"
    env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$home" XDG_RUNTIME_DIR="$home/run" \
        QUILLET_SECRET_STORE=off QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox LANG=C.UTF-8 \
        "${as_user[@]}" "$program" >"$home/out.log" 2>&1 & local pid=$!
    pids+=($pid)
    local setup=""
    for _ in $(seq 100); do
        setup=$(xdotool search --name "系统初始化" 2>/dev/null | head -n1 || true)
        [ -n "$setup" ] && break
        sleep 0.2
    done
    [ -n "$setup" ] || { cat "$home/out.log" >&2; fail "no set-up dialog"; }
    xdotool mousemove --window "$setup" 70 215 click 1; sleep 1.5
    xdotool key Return; sleep 1
    local win
    win=$(xdotool search --name "QuilletV1.0" | head -n1)
    # Accounts page, category dialog: a category typed into its add field, Enter adds it.
    xdotool mousemove --window "$win" $((79*2+40)) 40 click 1; sleep 0.5
    xdotool mousemove --window "$win" 88 498 click 1; sleep 1
    local cat
    cat=$(xdotool search --name "类别维护" | head -n1)
    [ -n "$cat" ] || fail "no category dialog"
    xdotool mousemove --window "$cat" 432 258 click 1; sleep 0.3
    xdotool type --delay 30 "site-kind"; xdotool key Return; sleep 0.8
    xdotool key Return; sleep 0.5
    xdotool key Escape; sleep 0.8
    # The account editor: its fields in order, the category chosen with Down, Enter saves.
    xdotool mousemove --window "$win" 60 85 click 1; sleep 0.5
    xdotool mousemove --window "$win" 245 488 click 1; sleep 1
    xdotool search --name "账号维护" >/dev/null || fail "no account editor"
    xdotool type --delay 30 "example-site"; xdotool key Tab
    xdotool type --delay 30 "http://site.example"; xdotool key Tab
    xdotool type --delay 30 "someone"; xdotool key Tab
    xdotool type --delay 30 "Secret-42"; xdotool key Tab
    xdotool key Down; sleep 0.3
    xdotool key Return; sleep 0.8
    xdotool key Return; sleep 0.8
    kill "$pid"; wait "$pid" 2>/dev/null || true
}

check_db() {
    local db=$1
    [ -f "$db" ] || fail "no database at $db"
    [ "$(sqlite3 "$db" "SELECT count(*) FROM reginfo WHERE webname = 'example-site'")" = 1 ] || fail "the account is not in $db"
    sqlite3 "$db" "SELECT pass FROM reginfo" | grep -q '^qs1:' || fail "the password is not sealed"
    [ "$(stat -c %a "$db")" = 600 ] || fail "the database is not the user's alone"
}

# Installed: the data goes to the user's data folder.
before=$(cd "$installed" && find . -printf '%p %s %T@\n' | sort)
home="$work/home"
drive "$work/root/usr/bin/quillet" "$home"
check_db "$home/.local/share/Quillet/syslib/funlib.mdb"
after=$(cd "$installed" && find . -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || { diff <(echo "$before") <(echo "$after") >&2; fail "the installed folder changed"; }
echo "installed: database under the user's data folder, installed folder untouched"

# A copy the user can write: everything stays beside the executable, as before.
portable="$work/portable"
cp -r "$installed" "$portable"
[ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$portable"
home2="$work/home2"
drive "$portable/quillet" "$home2"
check_db "$portable/syslib/funlib.mdb"
[ ! -e "$home2/.local/share/Quillet/syslib" ] || fail "a writable copy wrote into the data folder"
echo "portable: database beside the executable"
echo "1 passed, 0 failed"
