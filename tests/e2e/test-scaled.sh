#!/usr/bin/env bash
# The window that scales, on a screen larger than 640x480: the picture fills
# a resized window quadrant for quadrant, clicks and the answers' highlight
# work at their scaled places, F11 and F3 without a 640x480 mode fill the
# screen without changing the display. Screenshots go to $E2E_OUT.
#
#   tests/e2e/test-scaled.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../../build}" && pwd)
PLAYER=$BUILD/qorix
OUT=${E2E_OUT:-$HERE/out}/scaled
mkdir -p "$OUT"
source "$HERE/xvfb-helpers.sh"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM
WORK=$(mktemp -d /tmp/qorix-scaled-XXXXXX)
finish() {
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT

# A picture whose quarters are red, green, blue and yellow; a white one that
# answer B shows.
convert -size 320x240 xc:red xc:lime +append \( -size 320x240 xc:blue xc:yellow +append \) -append \
  -quality 100 "$WORK/quad.jpg"
convert -size 640x480 xc:white -quality 100 "$WORK/white.jpg"
printf '%s\r\n' Quad '.b quad.jpg' first .w '.? one,two,three' '.. la' '.. lb' '.. lc' \
  '**la' A .w '**lb' '.b white.jpg' B .w '**lc' C .w >"$WORK/quad.txt"

xvfb_start 1600x1200x24 || exit 1
events_mark
player_start "$PLAYER" "$WORK/quad.txt" || { echo "FAIL the player starts"; exit 1; }
xdotool windowactivate --sync "$PLAYER_WIN" 2>/dev/null
wait_event ready
events_mark
xdotool windowsize --sync "$PLAYER_WIN" 1024 768
wait_event 'size 1024x768'
read -r cx cy cw ch <<<"$(client_geometry "$PLAYER_WIN")"
check "the window takes the size 1024x768" test "${cw}x$ch" = 1024x768
shot "$OUT/resized.png"
quarter_ok() {
  local name=$1 x=$2 y=$3 want=$4 got
  got=$(pixel "$OUT/resized.png" $((cx + x)) $((cy + y)))
  near "$got" "$want" || { echo "  $name at $x,$y: $got"; return 1; }
}
# Near each corner of the client area and in the middle of each quarter,
# away from the text.
check "red fills the top-left quarter" quarter_ok red 16 16 255,0,0
check "green fills the top-right quarter" quarter_ok green 1008 16 0,255,0
check "blue fills the bottom-left quarter" quarter_ok blue 16 752 0,0,255
check "yellow fills the bottom-right quarter" quarter_ok yellow 1008 752 255,255,0
check "red reaches the middle from the left" quarter_ok red 500 370 255,0,0
check "yellow starts just past the middle" quarter_ok yellow 524 398 255,255,0

# A click far from where anything is at 1:1 advances to the choice.
advance mousemove $((cx + 900)) $((cy + 600)) click 1
# Answer B is at 235,411 165x28 on the stage: 376,657 264x45 here.
xdotool mousemove $((cx + 100)) $((cy + 300))
xdotool mousemove $((cx + 507)) $((cy + 680))
b_lit() {
  shot "$OUT/choice.png"
  [ "$(count_colour "$OUT/choice.png" white 264 45 $((cx + 376)) $((cy + 657)))" -gt 100 ]
}
wait_until b_lit
white_b=$(count_colour "$OUT/choice.png" white 264 45 $((cx + 376)) $((cy + 657)))
white_a=$(count_colour "$OUT/choice.png" white 264 45 $((cx + 88)) $((cy + 657)))
silver_a=$(count_colour "$OUT/choice.png" '#C0C0C0' 264 45 $((cx + 88)) $((cy + 657)))
check "the answer under the pointer (B) lights white at its scaled place" test "${white_b:-0}" -gt 100
check "answer A stays silver" test "${white_a:-1}" -eq 0 -a "${silver_a:-0}" -gt 100
advance click 1
shot "$OUT/answered.png"
check "a click on B's scaled place answers B" near "$(pixel "$OUT/answered.png" $((cx + 800)) $((cy + 200)))" 255,255,255

events_mark
xdotool key F11
wait_event 'size 1600x1200'
read -r fx fy fw fh <<<"$(client_geometry "$PLAYER_WIN")"
shot "$OUT/f11.png"
check "F11 fills the screen" test "$fx $fy ${fw}x$fh" = "0 0 1600x1200"
check "F11 leaves the display mode alone" test "$(screen_size)" = 1600x1200
check "the picture fills it too" near "$(pixel "$OUT/f11.png" 1580 1180)" 255,255,255

events_mark
xdotool key F1
wait_event 'size 640x480'
read -r _ _ w h <<<"$(client_geometry "$PLAYER_WIN")"
check "F1 gives back the 640x480 window" test "${w}x$h" = 640x480

events_mark
xdotool key F3
wait_event 'size 1600x1200'
read -r fx fy fw fh <<<"$(client_geometry "$PLAYER_WIN")"
shot "$OUT/f3-no-mode.png"
check "F3 without a 640x480 mode fills the screen" test "$fx $fy ${fw}x$fh" = "0 0 1600x1200"
check "and leaves the display at 1600x1200" test "$(screen_size)" = 1600x1200
check "the scaled picture reaches the corner" near "$(pixel "$OUT/f3-no-mode.png" 1580 1180)" 255,255,255
kill "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null; PLAYER_PID=

echo "scaled: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
