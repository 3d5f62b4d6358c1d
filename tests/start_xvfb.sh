# Sourced by the session scripts: start_xvfb FOLDER starts an Xvfb server of the session's own on a
# display it picks (free), its log in FOLDER; sets xvfb_pid and xvfb_display (":N"), or returns 1
# with the log on standard error when the server did not come up.
start_xvfb() {
    local folder=$1 number=""
    # The server picks a free display and writes its number once it listens.
    exec 3>"$folder/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$folder/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 200); do
        number=$(head -n1 "$folder/display" 2>/dev/null)
        [ -n "$number" ] && break
        sleep 0.05
    done
    if [ -z "$number" ]; then
        echo "Xvfb did not come up" >&2
        cat "$folder/xvfb.log" >&2
        return 1
    fi
    xvfb_display=":$number"
}
