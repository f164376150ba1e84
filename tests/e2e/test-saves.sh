#!/usr/bin/env bash
# The save screen in a real window, as a reader uses it on the demo: four
# places saved (bookmark い and slots 1 and 2 from the save screen, F6; the
# quick save, F8), told by the notice on the stage instead of a box; the
# load screen (F7) shows the four with their thumbnails; loading each brings
# its screen back as it was saved, and the headless runner, given the same
# inputs, shows the same page at each load as the window kept in its slot.
# Screenshots go to $E2E_OUT/saves.
#
#   tests/e2e/test-saves.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${E2E_OUT:-$HERE/out}/saves
mkdir -p "$OUT"
rm -f "$OUT"/*.png
source "$HERE/xvfb-helpers.sh"
# A save or a load is told by a notice on the stage, not a box.
printf '[reading]\nmarkDelay=3600000\nnoticeInsteadOfBox=true\n' >"$XDG_CONFIG_HOME/qorix/qorix.conf"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM

WORK=$(mktemp -d /tmp/qorix-saves-XXXXXX)
cp -r "$ROOT/examples/demo" "$WORK/demo"
rm -f "$WORK"/demo/*.ssv
SCENARIO=$WORK/demo/demo.snr
finish() {
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT

start_demo() {
  events_mark
  "$BUILD/qorix" "$SCENARIO" >>"$OUT/player.log" 2>&1 &
  PLAYER_PID=$!
  PLAYER_WIN=$(xdotool search --sync --onlyvisible --pid "$PLAYER_PID" 2>/dev/null | head -n1)
  [ -n "$PLAYER_WIN" ] || return 1
  xdotool mousemove 0 0
  focus_player
  wait_stopped
}
key() { advance key "$1"; }
clicks() {
  local i
  for i in $(seq 1 "$1"); do key space || return 1; done
}
keep() { grab_client "$OUT/$1.png"; }

# The middle of tile N of the save screen on the screen (1:1 window): four
# columns of 150 x 134 tiles, 8 apart, from (8, 40).
tile_at() {
  local cx cy
  read -r cx cy _ _ <<<"$(client_geometry "$PLAYER_WIN")"
  echo "$((cx + 8 + ($1 % 4) * 158 + 75)) $((cy + 40 + ($1 / 4) * 142 + 67))"
}

# Opens the screen with KEY (F6 save, F7 load).
open_screen() {
  act key "$1"
  wait_event 'saves open'
}

# Saves in tile N of the open save screen; the notice says so.
save_in() {
  local x y
  read -r x y <<<"$(tile_at "$1")"
  act mousemove "$x" "$y" click 1
  wait_event 'notice on'
}

close_screen() {
  act key Escape
  wait_event 'saves closed'
  xdotool mousemove 0 0
}

# The two screens are the same outside the answers' row and the notice
# under it (the pointer lights the answers; the notice says what was done).
same_place() {
  convert "$OUT/$1.png" -fill black -draw "rectangle 0,405 639,479" "$WORK/x.png"
  convert "$OUT/$2.png" -fill black -draw "rectangle 0,405 639,479" "$WORK/y.png"
  same_picture "$WORK/x.png" "$WORK/y.png"
}

xvfb_start 1024x768x24 || exit 1
start_demo || { echo "FAIL the player starts with the demo"; exit 1; }

# ---- Four places ----------------------------------------------------------------
clicks 2
keep place-1
before=$(md5sum <"$WORK/demo/demo.ssv")
open_screen F6
save_in 0
keep save-screen-1
close_screen
check "bookmark い is saved from the save screen into the save file" test "$(md5sum <"$WORK/demo/demo.ssv")" != "$before"
check "which keeps its 139 lines" test "$(wc -l <"$WORK/demo/demo.ssv")" = 139

clicks 3
keep place-2
open_screen F6
save_in 4
close_screen

clicks 7
keep place-3
open_screen F6
save_in 5
keep save-screen-3
close_screen

key 1
key space
keep place-4
act key F8
check "F8 quick saves, told by a notice" wait_event 'notice on'

# ---- The load screen and the four loads -----------------------------------------
open_screen F7
keep load-screen
READING=$(dirname "$(find "$XDG_DATA_HOME" -name '*.slot1' | head -n1)")
check "the slots are kept in the reading state folder" test -d "$READING"
check "each with a 160x120 thumbnail" \
  test "$(identify -format '%wx%h\n' "$READING"/*.slot1.png "$READING"/*.slot2.png "$READING"/*.quick.png "$READING"/*.mark1.png 2>/dev/null | sort -u)" = 160x120
# A thumbnail is the stage as it was saved: nearer the screen kept then,
# made as small (its text aside), than any part of that screen made as large.
rmse() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'; }
like_thumbnail() {
  local whole part
  convert "$OUT/place-$2.png" -resize 160x120\! "$WORK/small.png"
  convert "$OUT/place-$2.png" -crop 320x240+0+0 +repage -resize 160x120\! "$WORK/part.png"
  whole=$(rmse "$1" "$WORK/small.png")
  part=$(rmse "$1" "$WORK/part.png")
  echo "  thumbnail of place $2: RMSE $whole against the screen, $part against its top left quarter" >&2
  awk -v w="$whole" -v p="$part" 'BEGIN { exit !(w != "" && p != "" && w < p) }'
}
check "bookmark い's thumbnail is the stage at place 1" like_thumbnail "$(ls "$READING"/*.mark1.png)" 1
check "slot 2's thumbnail is the stage at place 3" like_thumbnail "$(ls "$READING"/*.slot2.png)" 3
check "the quick save's thumbnail is the stage at place 4" like_thumbnail "$(ls "$READING"/*.quick.png)" 4
check "the load screen shows four thumbnails" \
  test "$(for t in 0 3 4 5; do c=$(convert "$OUT/load-screen.png" -crop 120x90+$((23 + (t % 4) * 158))+$((45 + (t / 4) * 142)) +repage -format '%[fx:standard_deviation > 0.02 ? 1 : 0]' info:); echo "$c"; done | grep -c 1)" = 4

n=0
for pair in "0 1" "4 2" "5 3" "3 4"; do
  read -r tile place <<<"$pair"
  n=$((n + 1))
  [ "$n" -gt 1 ] && open_screen F7
  read -r x y <<<"$(tile_at "$tile")"
  events_mark
  focus_player
  xdotool mousemove "$x" "$y" click 1
  wait_event 'saves closed'
  wait_stopped
  xdotool mousemove 0 0
  keep loaded-$place
  check "loading tile $tile brings place $place back as it was saved" same_place "loaded-$place" "place-$place"
done

# ---- The same places without a window ---------------------------------------------
INPUTS=(click click "save 1" click click click "slot save 1")
for _ in $(seq 1 7); do INPUTS+=(click); done
INPUTS+=("slot save 2" a click quicksave "load 1" "slot load 1" "slot load 2" quickload)
(cd "$WORK" && DISPLAY= "$BUILD/qorix" --headless demo/demo.snr "${INPUTS[@]}") >"$OUT/headless.txt" 2>&1
status=$?
# The page the transcript shows after an input, and the page the window kept
# in a slot's record (its text lines, the second to the eleventh).
page_after() { awk -v want="> $1" '$0 == want {on = 1; next} on && /^> / {exit} on && /^\| / {print substr($0, 3)}' "$OUT/headless.txt"; }
kept_page() { sed -n 4,13p "$1" | iconv -f CP932 -t UTF-8 | tr -d '\r' | grep -v '^$'; }
for slot in 1 2; do
  check "slot $slot: the headless transcript's page at its load is the page the window kept" \
    test "$(page_after "slot load $slot")" = "$(kept_page "$READING"/*.slot$slot)"
done
check "the quick save: likewise" test "$(page_after quickload)" = "$(kept_page "$READING"/*.quick)"
check "the headless run ends with no error" test "$status" -eq 0

echo "saves: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
