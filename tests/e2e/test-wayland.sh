#!/usr/bin/env bash
# The player on Wayland, in Weston's headless back end: the window opens
# through Qt's Wayland plugin, and under the kiosk shell, which gives every
# window the whole output, it draws the scaled stage over all of it. The
# protocol log (WAYLAND_DEBUG) shows what the player asked for and drew.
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
export XDG_RUNTIME_DIR=$WORK WAYLAND_DISPLAY=qorix-e2e SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=wayland
unset DISPLAY
weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --socket=$WAYLAND_DISPLAY \
  --idle-time=0 --shell=kiosk-shell.so >"$OUT/weston.log" 2>&1 &
WESTON_PID=$!
finish() {
  kill "$WESTON_PID" 2>/dev/null; wait "$WESTON_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap finish EXIT
for _ in $(seq 1 50); do [ -S "$WORK/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done

WAYLAND_DEBUG=1 timeout 8 "$BUILD/qorix" >"$OUT/protocol.log" 2>&1
check "the window opens on Wayland, titled Qorix" grep -q 'xdg_toplevel@[0-9]*\.set_title("Qorix")' "$OUT/protocol.log"
check "the compositor gives it the whole 1024x768 output" grep -q 'xdg_toplevel@[0-9]*\.configure(1024, 768' "$OUT/protocol.log"
check "it draws all of the output" grep -q 'create_buffer(new id wl_buffer@[0-9]*, 0, 1024, 768' "$OUT/protocol.log"
# Weston's headless back end has no input device and Debian's weston ships no
# test module to make one, so a click cannot be given here.
echo "skip a click advances (the headless back end has no input device)"

echo "wayland: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
