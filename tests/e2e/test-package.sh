#!/usr/bin/env bash
# The Debian package and what it installs: the desktop entry, the AppStream
# metadata and the manual page pass their validators; CPack packs the build
# with its dependencies; the package holds every file it must; unpacked into
# a second root, "qorix --demo" plays the demo's first page in a real window.
#
#   tests/e2e/test-package.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$SRC/build}" && pwd)
OUT=${E2E_OUT:-$HERE/out}/package
mkdir -p "$OUT"
source "$HERE/xvfb-helpers.sh"
for tool in desktop-file-validate appstreamcli man dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool is missing: scripts/install-deps"; exit 1; }
done
WORK=$(mktemp -d /tmp/qorix-package-XXXXXX)
finish() {
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT

check "the desktop entry passes desktop-file-validate" desktop-file-validate "$SRC/resources/qorix.desktop"
check "the AppStream metadata passes appstreamcli validate" \
  appstreamcli validate --no-net "$SRC/resources/io.github.qorix.Qorix.metainfo.xml"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$SRC/docs/qorix.1" >"$OUT/qorix.1.txt" 2>"$OUT/man-warnings.txt"
check "the manual page formats without a warning" test ! -s "$OUT/man-warnings.txt"
check "the manual page documents the authoring commands" grep -q -- '--check' "$OUT/qorix.1.txt"

# Packed from the tested build; the release package (scripts/package) is the
# same with a Release build.
(cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >"$OUT/cpack.log" 2>&1)
deb=$(ls "$WORK"/pkg/qorix_*.deb 2>/dev/null | head -1)
check "cpack makes a .deb" test -n "$deb"
[ -n "$deb" ] || exit 1
dpkg-deb -c "$deb" | awk '{print $6}' >"$OUT/files.txt"
for f in ./usr/bin/qorix ./usr/share/applications/qorix.desktop ./usr/share/mime/packages/qorix.xml \
  ./usr/share/icons/hicolor/256x256/apps/qorix.png ./usr/share/metainfo/io.github.qorix.Qorix.metainfo.xml \
  ./usr/share/man/man1/qorix.1.gz ./usr/share/qorix/demo/demo.snr ./usr/share/qorix/demo/room.jpg \
  ./usr/share/qorix/demo/theme.mid; do
  check "the package holds $f" grep -qx -- "$f" "$OUT/files.txt"
done
check "it ships no save file and no build folder" bash -c "! grep -E '\.ssv$|/src/|CMake' '$OUT/files.txt'"
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" >"$OUT/depends.txt"
for p in libqt6widgets6 libsdl2-mixer-2.0-0 libarchive13 libjpeg62-turbo fonts-ipafont-gothic freepats qt6-translations-l10n qt6-wayland; do
  check "it depends on $p" grep -q "$p" "$OUT/depends.txt"
done

# A second root: the package unpacked as dpkg would, played from there.
dpkg -x "$deb" "$WORK/root"
export XDG_DATA_HOME=$WORK/data XDG_STATE_HOME=$WORK/state SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM
xvfb_start 1024x768x24 || exit 1
events_mark
player_start "$WORK/root/usr/bin/qorix" --demo || { echo "FAIL the installed player starts"; exit 1; }
wait_event ready
shot "$OUT/demo.png"
check "the demo's first page shows (its text in white)" \
  test "$(count_colour "$OUT/demo.png" white 1024 768 0 0)" -gt 1500
check "the window is titled by the demo" bash -c "xdotool getwindowname $PLAYER_WIN | grep -q 'Qorix'"
check "the demo plays from a copy in the reader's data folder" test -f "$WORK/data/qorix/demo/demo.snr"
check "its save file is made there" test -f "$WORK/data/qorix/demo/demo.ssv"
check "nothing is written beside the installed program" \
  bash -c "[ -z \"\$(find '$WORK/root' -newer '$deb' -type f)\" ]"

echo "package: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
