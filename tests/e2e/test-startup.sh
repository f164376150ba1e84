#!/usr/bin/env bash
# Start-up in a real window: the window shows before a long text given on the
# command line has been loaded, and the audio library is loaded only by the
# first music or sound command.
#
#   tests/e2e/test-startup.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
source "$HERE/xvfb-helpers.sh"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM
WORK=$(mktemp -d /tmp/qorix-startup-XXXXXX)
export HOME=$WORK XDG_CONFIG_HOME=$WORK/config XDG_STATE_HOME=$WORK/state
finish() {
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT
xvfb_start 1024x768x24 || exit 1

audio_loaded() { grep -q 'libSDL2' "/proc/$PLAYER_PID/maps"; }
not() { ! "$@"; }
title_is_not() { local t; t=$(xdotool getwindowname "$PLAYER_WIN" 2>/dev/null) && [ -n "$t" ] && [ "$t" != "$1" ]; }

# A text without music: the window opens, the text shows, no audio library.
cp -r "$ROOT/examples/demo" "$WORK/demo"
player_start "$BUILD/qorix" "$WORK/demo/sample.txt"
check "the window opens with a text on the command line" test -n "$PLAYER_WIN"
sleep 1
check "a text without music or sound leaves the audio library unloaded" not audio_loaded
xvfb_stop
xvfb_start 1024x768x24 || exit 1

# The demo starts its music on its first lines: then the library is there.
player_start "$BUILD/qorix" "$WORK/demo/demo.snr"
ok=no
for i in $(seq 1 50); do audio_loaded && { ok=yes; break; }; sleep 0.1; done
check "the demo's first music command loads the audio library" test "$ok" = yes
xvfb_stop
xvfb_start 1024x768x24 || exit 1

# A 32 MB text: the window is there, under the program's name, while the
# text loads; then the text's first line becomes its title.
# One line of sixty hiragana, doubled eighteen times: 32 MB.
{ printf '\x81\x40'; for i in $(seq 1 60); do printf '\x82\xa0'; done; printf '\r\n'; } >"$WORK/long.txt"
for i in $(seq 1 18); do cat "$WORK/long.txt" "$WORK/long.txt" >"$WORK/double.txt" && mv "$WORK/double.txt" "$WORK/long.txt"; done
player_start "$BUILD/qorix" "$WORK/long.txt"
check "the window shows while a long text loads" test -n "$PLAYER_WIN"
ok=no
for i in $(seq 1 300); do title_is_not "Qorix" && { ok=yes; break; }; sleep 0.1; done
check "the long text opens in the window that was shown" test "$ok" = yes

echo "startup: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
