# Sourced inside a walk under Xvfb (after program-copy.sh made $work): starts openbox and gives
# shot NAME [SECONDS] (a screenshot of the screen into $out), click X Y (in the main window $win)
# and first_start (starts the program copy, sets its database up through its set-up dialog and
# leaves it running as $pid, its main window as $win).
openbox >/dev/null 2>&1 & sleep 1
shot() { sleep "${2:-1}"; import -window root "$out/$1.png"; }
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
first_start() {
    "$work/quillet" >/dev/null 2>&1 & pid=$!
    sleep 4
    local dlg
    dlg=$(xdotool search --name "系统初始化" | head -n1)
    xdotool mousemove --window "$dlg" 70 215 click 1; sleep 1; xdotool key Return; sleep 1
    win=$(xdotool search --name "QuilletV1.0" | head -n1)
}
