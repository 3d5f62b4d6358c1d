#!/usr/bin/env bash
# Screenshots of the upgrader under Xvfb with openbox, against a test server on 127.0.0.1: the
# question with the version note, the download's progress window, the manual check's word that
# there is no update, the start-up question after the splash, the manual check's progress, and the words for an
# information file that stalls or never ends, and for staging folders all held by others. Usage: scripts/upgrade-shots.sh OUT_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "$1" && cd "$1" && pwd)
cmake --build build --target upgradedemo >/dev/null
export QUILLET_SECRET_STORE=off XDG_CONFIG_HOME="$(mktemp -d)" QUILLET_INSTANCE="quillet-upgradeshots-$$"
xvfb-run -a -s "-screen 0 1280x800x24" bash -s "$out" <<'INNER'
set -u
out=$1
openbox >/dev/null 2>&1 & sleep 1
shot() { sleep "${2:-1}"; import -window root "$out/$1.png"; }
build/tests/upgradedemo update >/dev/null 2>&1 & pid=$!
shot upgrade-question 5
box=$(xdotool search --name "软件升级" | head -n1)
xdotool windowactivate --sync "$box" key y
shot upgrade-progress 2
kill $pid; wait $pid 2>/dev/null
build/tests/upgradedemo noupdate >/dev/null 2>&1 & pid=$!
shot upgrade-noupdate 5
kill $pid; wait $pid 2>/dev/null
# The real start: the splash first, then the main window, and only then the question over it.
build/tests/upgradedemo startup >/dev/null 2>&1 & pid=$!
shot upgrade-startup-splash 0.8
shot upgrade-startup-question 4
kill $pid; wait $pid 2>/dev/null
build/tests/upgradedemo slowcheck >/dev/null 2>&1 & pid=$!
shot upgrade-checking 3.5
kill $pid; wait $pid 2>/dev/null
build/tests/upgradedemo infostalls >/dev/null 2>&1 & pid=$!
shot upgrade-info-stalled 9
kill $pid; wait $pid 2>/dev/null
build/tests/upgradedemo infotoolarge >/dev/null 2>&1 & pid=$!
shot upgrade-info-too-large 5
kill $pid; wait $pid 2>/dev/null
build/tests/upgradedemo nostaging >/dev/null 2>&1 & pid=$!
sleep 5
box=$(xdotool search --name "软件升级" | head -n1)
xdotool windowactivate --sync "$box" key y
shot upgrade-cannot-stage 2
kill $pid; wait $pid 2>/dev/null
INNER
ls "$out" || true
