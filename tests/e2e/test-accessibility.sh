#!/usr/bin/env bash
# The player as a screen reader meets it, through AT-SPI on a session bus of
# its own (dbus-run-session, at-spi2-core's bus and registry) and pyatspi: it
# finds the player's window, reads the page, hears the new line told when a
# click shows it, finds the answers by their captions with their number
# keys, takes one by pressing it, and reads a page of the history.
#
#   tests/e2e/test-accessibility.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../../build}" && pwd)
LAUNCHER=/usr/libexec/at-spi-bus-launcher
PYTHON=/usr/bin/python3
missing=
command -v dbus-run-session >/dev/null || missing="dbus-run-session (dbus)"
[ -x "$LAUNCHER" ] || missing="$missing at-spi2-core"
"$PYTHON" -c 'import pyatspi' 2>/dev/null || missing="$missing python3-pyatspi"
if [ -n "$missing" ]; then
  echo "skip accessibility ($missing missing: scripts/install-deps)"
  exit 0
fi
# Everything below runs on a session bus of its own, which ends with it.
if [ -z "${QORIX_E2E_OWN_BUS:-}" ]; then
  QORIX_E2E_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$BUILD"
fi

OUT=${E2E_OUT:-$HERE/out}/accessibility
mkdir -p "$OUT"
rm -f "$OUT"/*.png
source "$HERE/xvfb-helpers.sh"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM
WORK=$(mktemp -d /tmp/qorix-a11y-XXXXXX)
BUS_PID= LISTEN_PID=
finish() {
  [ -n "$LISTEN_PID" ] && kill "$LISTEN_PID" 2>/dev/null
  xvfb_stop
  [ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap finish EXIT

printf '%s\r\n' 'アクセス' '吾輩は猫である。' '.w' '名前はまだ無い。' '.w' '.? 右へ,左へ' '.. right' '.. left' '.. nothing' \
  '**right' '右の道' '.w' '.e' '**left' '左の道' '.w' '.e' | iconv -f UTF-8 -t CP932 >"$WORK/neko.snr"

# The accessibility bus; the registry is started on it when first asked for.
"$LAUNCHER" --launch-immediately >"$OUT/bus.log" 2>&1 &
BUS_PID=$!
probe() { timeout 90 "$PYTHON" "$HERE/a11y-probe.py" "$@" 2>>"$OUT/probe.log"; }
probe_is() {
  local want=$1; shift
  [ "$(probe "$@")" = "$want" ]
}
HEARD=$WORK/heard
: >"$HEARD"
heard() { grep -qxF "$1" "$HEARD"; }

xvfb_start || exit 1
timeout 600 "$PYTHON" "$HERE/a11y-probe.py" listen "$HEARD" 2>>"$OUT/probe.log" &
LISTEN_PID=$!
wait_until heard listening
events_mark
# Qt speaks AT-SPI when the desktop says a screen reader runs; this desktop
# has none to say so.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 player_start "$BUILD/qorix" "$WORK/neko.snr" ||
  { echo "FAIL the player did not start"; exit 1; }
wait_stopped
focus_player

check "the player's window is a frame named by its title" probe_is "$(printf 'frame\tアクセス')" window
check "the page is read as text" probe_is '吾輩は猫である。' page
check "it says the story waits for a click" probe_is 'クリック待ち' state
wait_until heard focused
check "the page is where the keyboard is" heard focused

advance click --window "$PLAYER_WIN" 1
check "after a click the page has its new line" probe_is "$(printf '吾輩は猫である。\n名前はまだ無い。')" page
wait_until heard 'inserted  名前はまだ無い。'
check "the new line alone is told as inserted" heard 'inserted  名前はまだ無い。'
shot "$OUT/page.png"

advance click --window "$PLAYER_WIN" 1
probe buttons >"$OUT/buttons.txt"
check "the answers are buttons with their captions and number keys" \
  test "$(sort "$OUT/buttons.txt")" = "$(printf '右へ\t1\n左へ\t2')"
check "it says a choice waits" probe_is '選択肢' state
shot "$OUT/choice.png"
events_mark
probe press 左へ
wait_stopped
check "pressing an answer as a screen reader does takes it" probe_is '左の道' page
wait_until heard 'inserted 左の道'
check "the new page is told" heard 'inserted 左の道'

act key Prior
wait_event 'mode history on'
check "a page of the history is read" probe_is "$(printf '吾輩は猫である。\n名前はまだ無い。')" page
check "it says the history is open" probe_is '履歴' state
shot "$OUT/history.png"

echo "accessibility: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
