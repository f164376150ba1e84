#!/usr/bin/env bash
# The player on Wayland. Weston runs with its X11 back end in an Xvfb screen
# of its own, so that its output can be photographed and its seat takes the
# pointer and keys that xdotool gives its window; the player is a Wayland
# client of it through Qt's Wayland plugin. The window opens, a click
# advances the story, F11 fills the output with the scaled stage. The
# protocol log (WAYLAND_DEBUG) shows what the player asked for.
#
#   tests/e2e/test-wayland.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../../build}" && pwd)
OUT=${E2E_OUT:-$HERE/out}/wayland
mkdir -p "$OUT"
source "$HERE/xvfb-helpers.sh"
if ! command -v weston >/dev/null || [ ! -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ]; then
  echo "skip wayland (weston or qt6-wayland missing: scripts/install-deps)"
  exit 0
fi
WORK=$(mktemp -d /tmp/qorix-wayland-XXXXXX)
chmod 700 "$WORK"
WESTON_PID=
finish() {
  [ -n "${QORIX_PID:-}" ] && kill "$QORIX_PID" 2>/dev/null
  [ -n "$WESTON_PID" ] && { kill "$WESTON_PID" 2>/dev/null; wait "$WESTON_PID" 2>/dev/null; }
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT

# Quarters in four colours; two pages of text.
convert -size 320x240 xc:red xc:lime +append \( -size 320x240 xc:blue xc:yellow +append \) -append \
  -quality 100 "$WORK/quad.jpg"
printf '%s\r\n' Wayland '.b quad.jpg' 'the first line' .w 'the second line, longer than the first' .w >"$WORK/s.snr"

# No window manager: Weston's window is the only one, at the screen's corner.
E2E_NO_WM=1 xvfb_start 1024x768x24 || exit 1
export XDG_RUNTIME_DIR=$WORK WAYLAND_DISPLAY=qorix-e2e SDL_AUDIODRIVER=dummy
weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 --socket=$WAYLAND_DISPLAY \
  --idle-time=0 >"$OUT/weston.log" 2>&1 &
WESTON_PID=$!
wait_until test -S "$WORK/$WAYLAND_DISPLAY"

events_mark
env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 "$BUILD/qorix" "$WORK/s.snr" >"$OUT/protocol.log" 2>&1 &
QORIX_PID=$!
wait_event ready
# The player has drawn its page; the compositor shows it in its own time.
white_pixels() { count_colour "$1" white 1024 768 0 0; }
page_shown() { shot "$OUT/opened.png" && [ "$(white_pixels "$OUT/opened.png")" -gt 100 ]; }
wait_until page_shown
check "the window opens on Wayland, titled by the scenario" \
  grep -q 'xdg_toplevel@[0-9]*\.set_title("Wayland")' "$OUT/protocol.log"
# Weston's desktop shell places a new 640x480 window anywhere in the output
# below its panel; the output's middle is always inside it.
first=$(count_colour "$OUT/opened.png" white 1024 768 0 0)
events_mark
weston_click 512 400
wait_stopped
second_page() { shot "$OUT/clicked.png" && [ "$(white_pixels "$OUT/clicked.png")" -gt $(( ${first:-0} + 100 )) ]; }
wait_until second_page
second=$(count_colour "$OUT/clicked.png" white 1024 768 0 0)
check "a click advances to the second line ($first then $second white pixels)" \
  test "${second:-0}" -gt $(( ${first:-0} + 100 ))

events_mark
xdotool key F11
wait_event 'size 1024x768'
filled() { shot "$OUT/full.png" && near "$(pixel "$OUT/full.png" 1015 759)" 255,255,0; }
wait_until filled
check "F11 asks the compositor for full screen" grep -q 'xdg_toplevel@[0-9]*\.set_fullscreen' "$OUT/protocol.log"
check "red fills the output's top-left corner" near "$(pixel "$OUT/full.png" 8 8)" 255,0,0
check "green the top-right" near "$(pixel "$OUT/full.png" 1015 8)" 0,255,0
check "blue the bottom-left" near "$(pixel "$OUT/full.png" 8 759)" 0,0,255
check "yellow the bottom-right" near "$(pixel "$OUT/full.png" 1015 759)" 255,255,0
check "the text is drawn at the output's scale" test "$(count_colour "$OUT/full.png" white 1024 768 0 0)" -gt "${second:-0}"

echo "wayland: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
