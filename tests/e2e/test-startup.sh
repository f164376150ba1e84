#!/usr/bin/env bash
# Start-up: what the terminal answers without a window; in a real window, the
# window shows before a long text given on the command line has been loaded,
# the audio library is loaded only by the first music or sound command, and
# a start without a sound card or a runtime folder prints no noise.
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

# ---- On the terminal, with no display at all -----------------------------------
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$BUILD/qorix" --version 2>"$WORK/err"); status=$?
check "--version prints the version and exits 0" sh -c "[ $status = 0 ] && echo '$out' | grep -Eqx 'qorix [0-9.]+' && ! [ -s '$WORK/err' ]"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$BUILD/qorix" --bogus 2>"$WORK/err"); status=$?
check "an unknown option prints the usage on stderr and exits 2" \
  sh -c "[ $status = 2 ] && [ -z '$out' ] && grep -q '^usage: qorix' '$WORK/err' && grep -q -- '--bogus' '$WORK/err'"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$BUILD/qorix" --help 2>"$WORK/err"); status=$?
check "--help prints the usage and exits 0" sh -c "[ $status = 0 ] && echo '$out' | grep -q '^usage: qorix'"

xvfb_start 1024x768x24 || exit 1

audio_loaded() { grep -q 'libSDL2' "/proc/$PLAYER_PID/maps"; }
not() { ! "$@"; }
title_is_not() { local t; t=$(xdotool getwindowname "$PLAYER_WIN" 2>/dev/null) && [ -n "$t" ] && [ "$t" != "$1" ]; }

# A text without music: the window opens, the text shows, no audio library.
cp -r "$ROOT/examples/demo" "$WORK/demo"
events_mark
player_start "$BUILD/qorix" "$WORK/demo/sample.txt"
check "the window opens with a text on the command line" test -n "$PLAYER_WIN"
check "and comes to rest on its first page" wait_event ready
check "a text without music or sound leaves the audio library unloaded" not audio_loaded
xvfb_stop
xvfb_start 1024x768x24 || exit 1

# The demo starts its music on its first lines: then the library is there.
# SDL looks for a sound server and a card as on a reader's machine, here
# without either, and with no runtime folder: the start is quiet all the same.
events_mark
env -u SDL_AUDIODRIVER -u XDG_RUNTIME_DIR "$BUILD/qorix" "$WORK/demo/demo.snr" >"$WORK/noise.log" 2>&1 &
PLAYER_PID=$!
check "the demo comes to rest on its first page" wait_event ready
check "the demo's first music command loads the audio library" audio_loaded
check "no ALSA messages without a sound card" sh -c "! grep -q 'ALSA' '$WORK/noise.log'"
check "no runtime folder warning" sh -c "! grep -q 'XDG_RUNTIME_DIR' '$WORK/noise.log'"
grep -v '^$' "$WORK/noise.log" | head -5
xvfb_stop
xvfb_start 1024x768x24 || exit 1

# A 32 MB text: the window is there, under the program's name, while the
# text loads; then the text's first line becomes its title.
# One line of sixty hiragana, doubled eighteen times: 32 MB.
{ printf '\x81\x40'; for i in $(seq 1 60); do printf '\x82\xa0'; done; printf '\r\n'; } >"$WORK/long.txt"
for i in $(seq 1 18); do cat "$WORK/long.txt" "$WORK/long.txt" >"$WORK/double.txt" && mv "$WORK/double.txt" "$WORK/long.txt"; done
player_start "$BUILD/qorix" "$WORK/long.txt"
check "the window shows while a long text loads" test -n "$PLAYER_WIN"
check "the long text opens in the window that was shown" wait_until title_is_not "Qorix"

echo "startup: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
