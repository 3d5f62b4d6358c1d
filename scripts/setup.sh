#!/usr/bin/env bash
# Installs the Debian 12 packages Quillet needs to build, run and test. Safe to run again:
# only packages that are missing are installed.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6opengl6-dev
    qt6-charts-dev qt6-svg-dev qt6-webengine-dev qt6-translations-l10n
    qt6-qpa-plugins libgl1-mesa-dri
    fonts-wqy-zenhei
    xvfb xauth x11-utils xdotool imagemagick openbox wmctrl sqlite3
    python3 python3-xlrd
    libsodium-dev qtkeychain-qt6-dev gnome-keyring dbus libsecret-tools
    qt6-tools-dev qt6-tools-dev-tools
    desktop-file-utils appstream lintian dpkg-dev file
    libxlsxwriter-dev python3-openpyxl libsqlite3-dev
    libfreexl-dev libquazip1-qt6-dev python3-xlwt
    libcurl4-openssl-dev tinyproxy-bin openssl libxcb1-dev
    minisign e2fsprogs stress-ng
    weston xwayland qt6-wayland
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
