# Sourced by the scripts that walk the program under Xvfb. Makes $work, a copy of the program
# folder PROGRAM_DIR without any user data (removed on exit), and sets the environment of a walk
# of its own: its own single-instance slot, the passwords' key in a key file of its own (the walk
# is about the screens), and the browser engine without its sandbox when run as root.
# Usage: source scripts/program-copy.sh PROGRAM_DIR NAME
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$1"/. "$work"/
rm -rf "$work/syslib" "$work/系统数据"
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"
export QUILLET_SECRET_STORE=off XDG_CONFIG_HOME="$work/config" QUILLET_INSTANCE="quillet-$2-$$"
export QUILLET_KEY_FILE="$work/config/Quillet/quillet.key"
