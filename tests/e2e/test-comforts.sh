#!/usr/bin/env bash
# The reading comforts in a real window, as a reader uses them on the demo:
# the history scrolled back five pages with the wheel and forward again, the
# demo read to its end and started again, Ctrl held to skip to the first
# choice, the other answer and the skip stopping at its first unread line,
# the text hidden by "h" and brought back by a click, the click-wait mark, a
# bookmark's note in the load menu, and 続きから after the player is closed
# and started again. Screenshots go to $E2E_OUT/comforts.
#
#   tests/e2e/test-comforts.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${E2E_OUT:-$HERE/out}/comforts
mkdir -p "$OUT"
rm -f "$OUT"/*.png
source "$HERE/xvfb-helpers.sh"
# The screens compared here are taken as soon as the player says it is at
# rest; the mark (drawn over the last line) must not be in them even when a
# loaded machine takes a few seconds for a screenshot: it shows after eight
# seconds here, and the pictures that look for it wait for it.
printf '[reading]\nmarkDelay=8000\n' >"$XDG_CONFIG_HOME/qorix/qorix.conf"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM

WORK=$(mktemp -d /tmp/qorix-comforts-XXXXXX)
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

# Saves the screen of the player at rest as $OUT/$1.png.
keep() { grab_client "$OUT/$1.png"; }

# The window's middle, for the wheel and the clicks.
pointer_in() {
  local cx cy
  read -r cx cy _ _ <<<"$(client_geometry "$PLAYER_WIN")"
  xdotool mousemove $((cx + 320)) $((cy + 300))
}

# How many pixels of the text area of picture $1 have exactly the colour $2.
text_pixels() {
  convert "$1" -crop 600x360+55+45 +repage -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}
HISTORY_COLOUR='rgb(176,208,255)'

# A mask of the upper text lines of picture $1: white where its pixels have
# exactly colour $2, black elsewhere; written to $3.
text_mask() {
  convert "$1" -crop 600x240+55+45 +repage -fill black +opaque "$2" -fill white -opaque "$2" "$3"
}

# Same picture, with the answer buttons' row left out (their colour follows
# the pointer).
same_but_answers() {
  convert "$1" -fill black -draw "rectangle 0,405 639,445" "$WORK/x.png"
  convert "$2" -fill black -draw "rectangle 0,405 639,445" "$WORK/y.png"
  same_picture "$WORK/x.png" "$WORK/y.png"
}

xvfb_start 1024x768x24 || exit 1
start_demo || { echo "FAIL the player starts with the demo"; exit 1; }

# ---- The first reading, and the history -------------------------------------
# Every page as it stood at each stop: twelve to the first choice, the third
# answer (home), five to the second choice, its first answer, and on to the
# last page before the end.
n=0
keep "page-$n"
for input in $(for _ in $(seq 1 12); do echo space; done) 3 space space space space space 1 space space; do
  n=$((n + 1))
  advance key "$input" || echo "  no change after $input (stop $n)" >&2
  keep "page-$n"
done
keep present
pointer_in
for back in 1 2 3 4 5; do
  advance click 4
  keep "history-$back"
done
# Each page of the history is one read before, in order: its text (in the
# history's colour) is that of a stop further back than the page after it.
# Text that is not the page's differs in thousands of pixels.
last_match=$n ok=yes
for back in 1 2 3 4 5; do
  text_mask "$OUT/history-$back.png" "$HISTORY_COLOUR" "$WORK/history.mask.png"
  match=-1
  for i in $(seq $((last_match - 1)) -1 0); do
    [ -f "$WORK/page-$i.mask.png" ] || text_mask "$OUT/page-$i.png" white "$WORK/page-$i.mask.png"
    d=$(compare -metric AE "$WORK/history.mask.png" "$WORK/page-$i.mask.png" null: 2>&1 | cut -d' ' -f1)
    if [ "${d%.*}" -lt 300 ]; then match=$i; break; fi
  done
  echo "  history page $back is the page seen at stop $match"
  [ "$match" -ge 0 ] && [ "$(text_pixels "$OUT/history-$back.png" "$HISTORY_COLOUR")" -gt 500 ] || ok=no
  last_match=$match
done
check "the wheel shows five pages back, in order, in the history's colour" test "$ok" = yes
for fwd in 1 2 3 4 5; do advance click 5; done
keep history-closed
check "the history was opened and closed again" \
  sh -c "grep -q '^mode history on\$' '$QORIX_EVENT_LOG' && tail -n 20 '$QORIX_EVENT_LOG' | grep -q '^mode history off\$'"
check "five turns of the wheel down come back to the present page" same_but_answers "$OUT/history-closed.png" "$OUT/present.png"
xdotool mousemove 0 0

# ---- The end, the start again, and a skip to the first choice -----------------
advance key space
check "the demo was read to its end" sh -c "head -c 1 '$WORK/demo/demo.ssv' | grep -q 1"
advance key space  # the greeting of a second reading
act keydown ctrl
wait_event 'mode skip on' && wait_event 'mode skip off' && wait_stopped
xdotool keyup ctrl
keep skipped
check "Ctrl held skips to the first choice and stops there" same_but_answers "$OUT/skipped.png" "$OUT/page-12.png"

# ---- The other answer: the skip stops at the first line never read ------------
advance key 1  # the hill: never read
keep hill-1
act keydown ctrl
wait_event 'mode skip on' && wait_event 'mode skip off' && wait_stopped
skip_off=$EV_MARK
keep hill-skip-1
keep hill-skip-2
xdotool keyup ctrl
one_stop_then_still() {
  ! same_picture "$OUT/hill-1.png" "$OUT/hill-skip-1.png" && same_picture "$OUT/hill-skip-1.png" "$OUT/hill-skip-2.png" &&
    ! awk -v from="$skip_off" 'NR > from' "$QORIX_EVENT_LOG" | grep -q '^mode skip on$'
}
check "Ctrl held on unread text goes on one stop only and stays there" one_stop_then_still

# ---- The click-wait mark --------------------------------------------------------
# Some eight seconds after the stop it blinks, half a second on and half
# off: a picture taken when the player says it drew the mark shows it, one
# taken when it says it took it away does not. A screenshot may take longer
# than half a second on a loaded machine, so each is tried for a few blinks.
read -r mx my _ _ <<<"$(client_geometry "$PLAYER_WIN")"
quick_grab() { import -window root -crop "640x480+$mx+$my" +repage -depth 8 "$1" 2>/dev/null; }
seen_on=no seen_off=no
for blink in 1 2 3 4 5 6; do
  events_mark
  wait_event 'mark on' || break
  quick_grab "$OUT/mark-on.png"
  same_picture "$OUT/mark-on.png" "$OUT/hill-skip-2.png" || seen_on=yes
  events_mark
  wait_event 'mark off' || break
  quick_grab "$OUT/mark-off.png"
  same_picture "$OUT/mark-off.png" "$OUT/hill-skip-2.png" && seen_off=yes
  [ $seen_on = yes ] && [ $seen_off = yes ] && break
done
check "the click-wait mark blinks while the story waits (on: $seen_on, off: $seen_off)" \
  test "$seen_on$seen_off" = yesyes

# ---- The text hidden ----------------------------------------------------------
advance key h
keep hidden
fewer_white() { [ "$(text_pixels "$1" white)" -lt $(($(text_pixels "$2" white) / 5)) ]; }
check "\"h\" hides the text" fewer_white "$OUT/hidden.png" "$OUT/hill-skip-2.png"
pointer_in
advance click 1
keep shown-again
xdotool mousemove 0 0
check "a click brings the text back without advancing" same_picture "$OUT/shown-again.png" "$OUT/hill-skip-2.png"

# ---- A bookmark's note in the load menu -----------------------------------------
act key s
answer_box Return
read -r cx cy _ _ <<<"$(client_geometry "$PLAYER_WIN")"
open_menu $((cx + 320)) $((cy + 300))
xdotool key Down Down Down Down Right
wait_event 'menu open'
shot "$OUT/load-menu.png"
widest=0
for w in $(xdotool search --onlyvisible --pid "$PLAYER_PID" 2>/dev/null); do
  [ "$w" = "$PLAYER_WIN" ] && continue
  read -r _ _ ww _ <<<"$(client_geometry "$w")"
  [ "${ww:-0}" -gt "$widest" ] && widest=$ww
done
xdotool key Escape Escape
check "the load submenu shows the bookmark's time and first words ($widest px wide)" test "$widest" -gt 330
check "the note is kept in the data folder, not beside the story" \
  sh -c "grep -q \"\$(date +%Y/%m/%d)\" '$XDG_DATA_HOME'/qorix/reading/*.notes && [ \$(ls '$WORK/demo' | grep -c '\.ssv$') = 1 ]"

# ---- Close, start again, 続きから ----------------------------------------------
xdotool mousemove 0 0
wait_event 'menu closed' && wait_event 'menu closed'
focus_player
keep before-close
act key d
answer_box alt+y ends
check "the player closes" player_wait_exit 50
start_demo || { echo "FAIL the player starts again"; exit 1; }
keep reopened
differs() { ! same_picture "$1" "$2"; }
check "opening still starts at the first line" differs "$OUT/reopened.png" "$OUT/before-close.png"
open_menu $((cx + 320)) $((cy + 300))
# ▼, the file, セーブ, ロード, 画面変更, バージョン情報, 終了, 続きから: the
# keys pass over 前文章を読み返す, disabled before the first page turn.
events_mark
xdotool key Down Down Down Down Down Down Down Down Return
xdotool mousemove 0 0
wait_stopped
keep continued
check "続きから brings back the page at close" same_picture "$OUT/continued.png" "$OUT/hill-skip-2.png"

echo "comforts: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
