#!/usr/bin/env bash
# The reader's band and outline in the real window, full screen (F11) on a
# 1920x1080 screen, over a light page: for each choice of 文字の背景 a
# screenshot of the page, the page with its answers, the previous page read
# again and the history, and the contrast of every text line measured on
# them (contrast-lines; the measure is in tests/common/Contrast.h). On either
# band every line keeps 4.5:1; with none the light page takes it away, which
# is what the band is for. Screenshots and figures go to $E2E_OUT/legibility.
#
#   tests/e2e/test-legibility.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../../build}" && pwd)
PLAYER=$BUILD/qorix
MEASURE=$BUILD/contrast-lines
OUT=${E2E_OUT:-$HERE/out}/legibility
mkdir -p "$OUT"
source "$HERE/xvfb-helpers.sh"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM
WORK=$(mktemp -d /tmp/qorix-legibility-XXXXXX)
finish() {
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT
[ -x "$MEASURE" ] || { echo "FAIL contrast-lines is built"; exit 1; }

# A page as light as paper in the sun.
convert -size 640x480 gradient:'#ffffff'-'#ece6da' -quality 95 "$WORK/light.jpg"
L1='窓から差しこむ光で、教室は真っ白だった。'
L2='黒板の字も、机の上のノートも、'
L3='まぶしくて、よく見えない。'
L4='それでも、文字は読めるだろうか。'
A1='丘の上へ' A2='町のほうへ' A3='まっすぐ帰る'
# The answers as the window shows them, each after its number key.
S1="1 $A1" S2="2 $A2" S3="3 $A3"
printf '%s\r\n' 明るいページ '.b light.jpg' "$L1" "$L2" "$L3" .r "$L4" ".? $A1,$A2,$A3" \
  '.. a' '.. b' '.. c' '**a' '**b' '**c' .e >"$WORK/light.snr"

# The stage at F11 on 1920x1080: the largest 4:3 area, centred.
STAGE="240 0 1440 1080"
FIGURES=$OUT/figures.txt
: >"$FIGURES"

# measure NAME SHOT COLOUR... : every label's figure into the figures, and
# the lowest of them on standard output.
measure() {
  local name=$1 shot=$2; shift 2
  echo "== $name" >>"$FIGURES"
  # shellcheck disable=SC2086
  "$MEASURE" "$shot" $STAGE "$@" | tee -a "$FIGURES" | awk '{print $5}' | sort -g | head -n1
}

xvfb_start 1920x1080x24 || exit 1

# The stage fills the screen's height, black beside it.
stage_drawn() {
  shot "$WORK/now.png"
  near "$(pixel "$WORK/now.png" 1600 20)" 255,255,255 && near "$(pixel "$WORK/now.png" 100 500)" 0,0,0
}
# Answer A (55,411 165x28 on the stage) shows in colour C.
answers_are() {
  shot "$WORK/now.png"
  [ "$(count_colour "$WORK/now.png" "#$1" 371 63 364 925)" -gt 50 ]
}

# backdrop (0 none, 1 light, 2 dark), outline, the colours of the page, the
# answers away from the pointer, the previous page and the history.
run_look() {
  local name=$1 backdrop=$2 outline=$3 answers=$4 previous=$5 history=$6
  printf '[reading]\nmarkDelay=3600000\n[text]\nbackdrop=%s\noutline=%s\n' "$backdrop" "$outline" \
    >"$XDG_CONFIG_HOME/qorix/qorix.conf"
  events_mark
  player_start "$PLAYER" "$WORK/light.snr" || { echo "FAIL $name: the player starts"; return 1; }
  wait_event ready
  act key F11
  wait_event 'size 1920x1080'
  wait_until stage_drawn
  xdotool mousemove 400 60
  shot "$OUT/$name-page.png"
  local page answers_low prev hist
  page=$(measure "$name: the page" "$OUT/$name-page.png" "line:1:FFFFFF:$L1" "line:2:FFFFFF:$L2" "line:3:FFFFFF:$L3")
  advance click 1
  # The pointer moves away from the answers: they take the colour "away".
  xdotool mousemove 400 90
  wait_until answers_are "$answers"
  shot "$OUT/$name-choice.png"
  answers_low=$(measure "$name: the page and its answers" "$OUT/$name-choice.png" "line:1:FFFFFF:$L4" \
    "answer:1:$answers:$S1" "answer:2:$answers:$S2" "answer:3:$answers:$S3")
  advance key r
  shot "$OUT/$name-previous.png"
  prev=$(measure "$name: the previous page" "$OUT/$name-previous.png" "line:1:$previous:$L1" \
    "line:2:$previous:$L2" "line:3:$previous:$L3")
  advance click 1
  advance key Prior
  shot "$OUT/$name-history.png"
  hist=$(measure "$name: the history" "$OUT/$name-history.png" "line:1:$history:$L1" "line:2:$history:$L2" \
    "line:3:$history:$L3")
  echo "  $name: lowest page $page, answers $answers_low, previous page $prev, history $hist"
  if [ "$backdrop" = 0 ]; then
    check "$name: on the light page without a band the text falls below 4.5:1" awk "BEGIN{exit !($page < 4.5)}"
  else
    for f in "$page" "$answers_low" "$prev" "$hist"; do
      check "$name: every line keeps 4.5:1 ($f)" awk "BEGIN{exit !($f >= 4.5)}"
    done
  fi
  kill "$PLAYER_PID" 2>/dev/null
  wait "$PLAYER_PID" 2>/dev/null
}

run_look none 0 false C0C0C0 C0C0C0 B0D0FF
run_look light 1 false E0E0E0 E0E0E0 C8E0FF
run_look dark 2 false E0E0E0 E0E0E0 C8E0FF
run_look outline 0 true C0C0C0 C0C0C0 B0D0FF
run_look light-outline 1 true E0E0E0 E0E0E0 C8E0FF
cat "$FIGURES"
[ "$E2E_FAILED" -eq 0 ]
