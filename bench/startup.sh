#!/usr/bin/env bash
# Start-up of the whole program under Xvfb with openbox, in three settings of the vendor's server:
# offline (a closed port), a server that answers (scripts/vendor-server.py), and one that accepts
# connections but never answers. For each: the time from launch to the main window on screen,
# beside the 1.5 s of the splash that comes first (the goal: the window as soon as the splash
# ends), and the memory of the program with its helper processes (PSS, summed) once it has
# settled. Then the first second beside its floor: the time to the main window less the 1.5 s
# splash, and the memory (RSS) offline, beside a bare Qt window (bench/bare_window.cpp), with the
# libraries each has loaded (/proc/PID/maps) the moment its window shows. Usage: bench/startup.sh PROGRAM_DIR [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
src=$(cd "$1" && pwd); rounds=${2:-5}
source "$here/scripts/program-copy.sh" "$src" bench
cmake --build "$here/build" --target bench_bare_window >/dev/null
bare="$here/build/bench/bench_bare_window"
xvfb-run -a -s "-screen 0 1280x800x24" bash -s "$work" "$here" "$rounds" "$bare" <<'INNER'
set -u
work=$1; here=$2; rounds=$3; bare=$4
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
# A first start makes the database, so that later ones show no set-up dialog.
QUILLET_VENDOR_URL=http://127.0.0.1:9 "$work/quillet" >/dev/null 2>&1 & pid=$!
for i in $(seq 100); do dlg=$(xdotool search --name "系统初始化" | head -n1); [ -n "$dlg" ] && break; sleep 0.1; done
xdotool mousemove --window "$dlg" 70 215 click 1; sleep 1; xdotool key Return; sleep 0.5
kill $pid; wait $pid 2>/dev/null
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
        until xdotool search --onlyvisible --name '^QuilletV1.0$' >/dev/null 2>&1; do sleep 0.01; done
        times+=($(( ($(now) - start) / 1000000 )))
        sleep 6
        mems+=($(pss $pid))
        kill $pid; wait $pid 2>/dev/null
        sleep 0.5
    done
    t=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (rounds + 1) / 2 ))p")
    m=$(printf '%s\n' "${mems[@]}" | sort -n | sed -n "$(( (rounds + 1) / 2 ))p")
    printf '%-22s %14s %10s %8s %12s\n' "$setting" "$t" 1500 "$(awk -v t="$t" 'BEGIN{printf "%.2f", t/1500}')" "$(awk -v m="$m" 'BEGIN{printf "%.1f", m/1024}')"
done
kill $answer $hang

# The first second, offline, beside a bare Qt window.
rss() { awk '/^VmRSS:/{print $2}' /proc/$1/status; }
libs() { grep -o '/[^ ]*\.so[^ ]*' /proc/$1/maps | sort -u; }
first=(); bares=(); firstRss=(); bareRss=()
for r in $(seq "$rounds"); do
    start=$(now)
    QUILLET_VENDOR_URL=http://127.0.0.1:9 "$work/quillet" >/dev/null 2>&1 & pid=$!
    until xdotool search --onlyvisible --name '^QuilletV1.0$' >/dev/null 2>&1; do sleep 0.005; done
    first+=($(( ($(now) - start) / 1000000 - 1500 )))
    libs $pid > /tmp/quillet-libs.txt
    sleep 2; firstRss+=($(rss $pid))
    kill $pid; wait $pid 2>/dev/null; sleep 0.5
    start=$(now)
    "$bare" >/dev/null 2>&1 & pid=$!
    until xdotool search --onlyvisible --name '^bare-window$' >/dev/null 2>&1; do sleep 0.005; done
    bares+=($(( ($(now) - start) / 1000000 )))
    libs $pid > /tmp/bare-libs.txt
    sleep 2; bareRss+=($(rss $pid))
    kill $pid; wait $pid 2>/dev/null; sleep 0.5
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
f=$(median "${first[@]}"); b=$(median "${bares[@]}"); fr=$(median "${firstRss[@]}"); br=$(median "${bareRss[@]}")
echo
printf '%-40s %10s %10s %7s %s\n' "the first second (offline)" "program" "bare Qt" "ratio" "goal"
printf '%-40s %10s %10s %7s %s\n' "ms to the window (less the 1.5 s splash)" "$f" "$b" "$(awk -v a="$f" -v b="$b" 'BEGIN{printf "%.2f", a/b}')" "at most 2"
printf '%-40s %10s %10s %7s %s\n' "RSS (MiB)" "$(awk -v m="$fr" 'BEGIN{printf "%.1f", m/1024}')" "$(awk -v m="$br" 'BEGIN{printf "%.1f", m/1024}')" "$(awk -v a="$fr" -v b="$br" 'BEGIN{printf "%.2f", a/b}')" "under 50 MiB"
printf '%-40s %10s %10s\n' "libraries loaded when the window shows" "$(wc -l < /tmp/quillet-libs.txt)" "$(wc -l < /tmp/bare-libs.txt)"
echo "libraries the program has loaded by then that a bare Qt window has not:"
comm -23 /tmp/quillet-libs.txt /tmp/bare-libs.txt | sed 's|.*/||; s|^|  |'
INNER
