#!/usr/bin/env bash
# The text on the clipboard, as a reader who looks words up uses it: Ctrl+C
# copies the page (Shift-JIS in the scenario, UTF-8 to the program that
# pastes it, line breaks kept), and with 新しい文をコピー set each click puts
# the text it showed there. Read back with xclip on X11, and with wl-paste
# from a player on Weston when Weston and wl-clipboard are installed.
#
#   tests/e2e/test-clipboard.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../../build}" && pwd)
OUT=${E2E_OUT:-$HERE/out}/clipboard
mkdir -p "$OUT"
rm -f "$OUT"/*.png
source "$HERE/xvfb-helpers.sh"
if ! command -v xclip >/dev/null; then
  echo "skip clipboard (xclip missing: scripts/install-deps)"
  exit 0
fi
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM
WORK=$(mktemp -d /tmp/qorix-clipboard-XXXXXX)
chmod 700 "$WORK"
WESTON_PID=
finish() {
  [ -n "${WL_PID:-}" ] && kill "$WL_PID" 2>/dev/null
  [ -n "$WESTON_PID" ] && { kill "$WESTON_PID" 2>/dev/null; wait "$WESTON_PID" 2>/dev/null; }
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT

# Two lines of one page, shown one click apart, then a new page.
printf '%s\r\n' 'コピー' '吾輩は猫である。' '.w' '名前はまだ無い。' '.w' '.d' 'どこで生れたか' '.w' '.e' |
  iconv -f UTF-8 -t CP932 >"$WORK/neko.snr"

# What the clipboard holds, or nothing; xclip answers at once when no program
# owns it.
clip() { timeout 10 xclip -o -selection clipboard 2>/dev/null; }
clip_is() { [ "$(clip)" = "$1" ]; }

xvfb_start || exit 1
events_mark
player_start "$BUILD/qorix" "$WORK/neko.snr" || { echo "FAIL the player did not start"; exit 1; }
wait_event ready
printf 'untouched' | xclip -selection clipboard -i
act key ctrl+c
wait_event copied
check "Ctrl+C copies the page, UTF-8" clip_is '吾輩は猫である。'
advance click --window "$PLAYER_WIN" 1
check "a click with the setting off copies nothing new" clip_is '吾輩は猫である。'
act key ctrl+c
wait_event copied
check "Ctrl+C copies both lines of the page, line break kept" clip_is "$(printf '吾輩は猫である。\n名前はまだ無い。')"
shot "$OUT/page.png"

# The history shows the page before; Ctrl+C copies what it shows.
advance click --window "$PLAYER_WIN" 1
act key Prior
wait_event 'mode history on'
act key ctrl+c
wait_event copied
check "in the history Ctrl+C copies the page shown" clip_is "$(printf '吾輩は猫である。\n名前はまだ無い。')"
act key Escape
wait_event 'mode history off'

# 新しい文をコピー from the menu (設定, the last item, then the third item from
# its end, above 読み上げ and the notice setting);
# the reader's choice is kept in the settings for the next run.
read -r x y _ _ <<<"$(client_geometry "$PLAYER_WIN")"
open_menu $((x + 300)) $((y + 200))
xdotool key Up Right
wait_event 'menu open'
shot "$OUT/menu.png"
xdotool key Up Up Up Return
copy_new_kept() { grep -q '^copyNew=true' "$XDG_CONFIG_HOME/qorix/qorix.conf"; }
wait_until copy_new_kept
check "新しい文をコピー is kept in qorix.conf" copy_new_kept
xvfb_stop

xvfb_start || exit 1
events_mark
player_start "$BUILD/qorix" "$WORK/neko.snr" || { echo "FAIL the player did not start"; exit 1; }
wait_event copied
check "with 新しい文をコピー the first text is copied as it appears" clip_is '吾輩は猫である。'
act click --window "$PLAYER_WIN" 1
wait_event copied
check "a click copies only the line it showed" clip_is '名前はまだ無い。'
act click --window "$PLAYER_WIN" 1
wait_event copied
check "and the next page" clip_is 'どこで生れたか'
shot "$OUT/new-text.png"
xvfb_stop

# On Wayland: the same setting, read back with wl-paste.
if ! command -v weston >/dev/null || ! command -v wl-paste >/dev/null ||
  [ ! -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ]; then
  echo "skip clipboard on wayland (weston, wl-clipboard or qt6-wayland missing: scripts/install-deps)"
else
  E2E_NO_WM=1 xvfb_start 1024x768x24 || exit 1
  export XDG_RUNTIME_DIR=$WORK WAYLAND_DISPLAY=qorix-clip
  weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 --socket=$WAYLAND_DISPLAY \
    --idle-time=0 >"$OUT/weston.log" 2>&1 &
  WESTON_PID=$!
  wait_until test -S "$WORK/$WAYLAND_DISPLAY"
  events_mark
  env -u DISPLAY QT_QPA_PLATFORM=wayland "$BUILD/qorix" "$WORK/neko.snr" >"$OUT/wayland.log" 2>&1 &
  WL_PID=$!
  wait_event ready
  # The window has the keyboard once the compositor gives it: a click on it.
  events_mark
  weston_click 512 400
  wait_event copied
  wl_clip() { timeout 10 env -u DISPLAY wl-paste --no-newline 2>/dev/null; }
  wl_clip_is() { [ "$(wl_clip)" = "$1" ]; }
  check "on Wayland a click copies the line it showed (wl-paste)" wl_clip_is '名前はまだ無い。'
fi

echo "clipboard: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
