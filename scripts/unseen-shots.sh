#!/usr/bin/env bash
# Screenshots of what no command of the program shows, under Xvfb with openbox: the popup notifier
# (each style at its default place, then each closed by a click in its close area, one popup at each
# of the four places) and the start page with a
# chosen background picture. Usage: scripts/unseen-shots.sh OUT_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "$1" && cd "$1" && pwd)
cmake --build build --target notifierdemo startpagedemo >/dev/null
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    out=$1
    openbox >/dev/null 2>&1 & sleep 1
    for what in styles positions; do
        build/tests/notifierdemo $what & pid=$!
        sleep 3
        import -window root "$out/notifier-$what.png"
        if [ "$what" = styles ]; then
            # Each popup closed with a click of the mouse in its close area (the top-right corner).
            for w in $(xdotool search --onlyvisible --pid $pid 2>/dev/null); do
                eval "$(xdotool getwindowgeometry --shell "$w")"
                [ "$WIDTH" -lt 400 ] || continue
                xdotool mousemove $((X + WIDTH - 10)) $((Y + 10)) click 1; sleep 0.2
            done
            sleep 2
            import -window root "$out/notifier-$what-closed.png"
        fi
        kill $pid; wait $pid 2>/dev/null
    done
    QUILLET_SECRET_STORE=off build/tests/startpagedemo "$PWD/build/bin/背景图片/青山.png" & pid=$!
    sleep 3
    import -window root "$out/start-page.png"
    kill $pid; wait $pid 2>/dev/null
' _ "$out"
ls "$out"
