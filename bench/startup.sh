#!/usr/bin/env bash
# Start-up of the whole program under Xvfb with openbox, in three settings of the vendor's server:
# offline (a closed port), a server that answers (scripts/vendor-server.py), and one that accepts
# connections but never answers. For each: the time from launch until the window manager takes the
# main window in, beside the 1.5 s of the splash that comes first (the goal: the window as soon as
# the splash ends), and the memory of the program with its helper processes (PSS, summed) once it has
# settled. Then the first second beside its floors: the time to the main window less the 1.5 s
# splash, and the memory (RSS) offline, beside a bare Qt window and one showing a line of Chinese
# (bench/bare_window.cpp), with the libraries each has loaded (/proc/PID/maps) the moment its window
# shows. Usage: bench/startup.sh PROGRAM_DIR [rounds] [--first-second-only]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
src=$(cd "$1" && pwd); rounds=${2:-5}; only=${3:-}
source "$here/scripts/program-copy.sh" "$src" bench
cmake --build "$here/build" --target bench_bare_window >/dev/null
bare="$here/build/bench/bench_bare_window"
xvfb-run -a -s "-screen 0 1280x800x24" bash -s "$work" "$here" "$rounds" "$bare" "$only" <<'INNER'
set -u
work=$1; here=$2; rounds=$3; bare=$4; only=$5
openbox >/dev/null 2>&1 & sleep 1
now() { date +%s%N; }
# The PSS of pid and every process below it, in kB.
pss() {
    local total=0 p
    for p in $1 $(pgrep -P "$1"); do
        [ "$p" = "$1" ] || { total=$((total + $(pss "$p"))); continue; }
        total=$((total + $(awk '/^Pss:/{print $2}' /proc/$p/smaps_rollup 2>/dev/null || echo 0)))
    done
    echo $total
}
# The moment a window titled $1 is taken in by the window manager, told by the root window's list of
# clients as it changes (one waiting xprop, no polling that would take the CPU from the start being
# timed): sets ms to the milliseconds since $2 (a time in ns, as now gives it).
fifo="$work/clients"; mkfifo "$fifo"
appear() {
    local title=$1 start=$2 spy line id
    xprop -root -spy _NET_CLIENT_LIST > "$fifo" & spy=$!
    while read -r line; do
        for id in $(echo "${line#*#}" | tr ',' ' '); do
            if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ]; then
                ms=$(( ($(now) - start) / 1000000 )); kill $spy; return
            fi
        done
    done < "$fifo"
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
# A first start makes the database, so that later ones show no set-up dialog.
QUILLET_VENDOR_URL=http://127.0.0.1:9 "$work/quillet" >/dev/null 2>&1 & pid=$!
for i in $(seq 100); do dlg=$(xdotool search --name "系统初始化" | head -n1); [ -n "$dlg" ] && break; sleep 0.1; done
xdotool mousemove --window "$dlg" 70 215 click 1; sleep 1; xdotool key Return; sleep 0.5
kill $pid; wait $pid 2>/dev/null
if [ "$only" != --first-second-only ]; then
python3 "$here/scripts/vendor-server.py" 18931 answer & answer=$!
python3 "$here/scripts/vendor-server.py" 18932 hang & hang=$!
sleep 0.5
printf '%-22s %14s %10s %8s %12s\n' "server" "window (ms)" "splash" "ratio" "PSS (MiB)"
for setting in offline answers never-answers; do
    case $setting in
        offline) url=http://127.0.0.1:9 ;;
        answers) url=http://127.0.0.1:18931 ;;
        never-answers) url=http://127.0.0.1:18932 ;;
    esac
    times=(); mems=()
    for r in $(seq "$rounds"); do
        start=$(now)
        QUILLET_VENDOR_URL=$url "$work/quillet" >/dev/null 2>&1 & pid=$!
        appear QuilletV1.0 "$start"
        times+=($ms)
        sleep 6
        mems+=($(pss $pid))
        kill $pid; wait $pid 2>/dev/null
        sleep 0.5
    done
    t=$(median "${times[@]}")
    m=$(median "${mems[@]}")
    printf '%-22s %14s %10s %8s %12s\n' "$setting" "$t" 1500 "$(awk -v t="$t" 'BEGIN{printf "%.2f", t/1500}')" "$(awk -v m="$m" 'BEGIN{printf "%.1f", m/1024}')"
done
kill $answer $hang
fi

# The first second, offline, beside a bare Qt window and one that shows a line of Chinese: the
# three started in turns in each round, each figure the median of the rounds' own ratios, with
# their range.
rss() { awk '/^VmRSS:/{print $2}' /proc/$1/status; }
libs() { grep -o '/[^ ]*\.so[^ ]*' /proc/$1/maps | sort -u; }
# One start: its ms to its window (less the splash for the program), its RSS 2 s later, its libraries.
one() {
    local title=$1 less=$2; shift 2
    local start pid
    start=$(now)
    "$@" >/dev/null 2>&1 & pid=$!
    appear "$title" "$start"
    ms=$(( ms - less ))
    libs $pid > "$work/libs-$title.txt"
    sleep 2; kb=$(rss $pid)
    kill $pid; wait $pid 2>/dev/null; sleep 0.5
}
ratios() { awk 'BEGIN{n=split(ARGV[1],a," "); split(ARGV[2],b," "); for(i=1;i<=n;i++) printf "%.3f\n", a[i]/b[i]; ARGV[1]=""; ARGV[2]=""}' "$1" "$2"; }
summary() { sort -n | awk '{v[NR]=$1} END{printf "%.2f (%.2f-%.2f)", v[int((NR+1)/2)], v[1], v[NR]}'; }
pm=""; pk=""; bm=""; bk=""; tm=""; tk=""
for r in $(seq "$rounds"); do
    one QuilletV1.0 1500 env QUILLET_VENDOR_URL=http://127.0.0.1:9 "$work/quillet"; pm="$pm $ms"; pk="$pk $kb"
    one bare-window 0 "$bare"; bm="$bm $ms"; bk="$bk $kb"
    one bare-window-text 0 "$bare" --text; tm="$tm $ms"; tk="$tk $kb"
done
echo
echo "the first second (offline), $rounds rounds in turns; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-42s %8s %8s %8s   %-20s %-20s %s\n' "" "program" "bare" "text" "ratio to bare" "ratio to text" "goal (to bare)"
printf '%-42s %8s %8s %8s   %-20s %-20s %s\n' "ms to the window (less the 1.5 s splash)" \
    "$(median $pm)" "$(median $bm)" "$(median $tm)" "$(ratios "$pm" "$bm" | summary)" "$(ratios "$pm" "$tm" | summary)" "at most 1.5"
mib() { awk -v k="$1" 'BEGIN{printf "%.1f", k/1024}'; }
printf '%-42s %8s %8s %8s   %-20s %-20s %s\n' "RSS (MiB)" \
    "$(mib "$(median $pk)")" "$(mib "$(median $bk)")" "$(mib "$(median $tk)")" "$(ratios "$pk" "$bk" | summary)" "$(ratios "$pk" "$tk" | summary)" "at most 1.3"
printf '%-42s %8s %8s %8s\n' "libraries loaded when the window shows" \
    "$(wc -l < "$work/libs-QuilletV1.0.txt")" "$(wc -l < "$work/libs-bare-window.txt")" "$(wc -l < "$work/libs-bare-window-text.txt")"
echo "libraries the program has loaded by then that the window with text has not:"
comm -23 "$work/libs-QuilletV1.0.txt" "$work/libs-bare-window-text.txt" | sed 's|.*/||; s|^|  |'
INNER
