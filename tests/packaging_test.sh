#!/usr/bin/env bash
# The desktop entry, the AppStream metadata and the .deb package, checked by Debian's own tools.
# Usage: packaging_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
desktop-file-validate "$work/root/usr/share/applications/org.quillet.Quillet.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.quillet.Quillet.metainfo.xml"
for size in 16 48 256; do
    file "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/quillet.png" | grep -q "$size x $size" ||
        { echo "FAIL: icon at $size pixels" >&2; exit 1; }
done
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/quillet_*.deb)
dpkg-deb -f "$deb" Recommends | grep -q 'fcitx5-frontend-qt6 | ibus' || { echo "FAIL: recommends" >&2; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || { echo "FAIL: dependencies not worked out" >&2; exit 1; }
lintian --fail-on error "$deb" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || { echo "FAIL: lintian reports errors" >&2; exit 1; }
echo "1 passed, 0 failed"
