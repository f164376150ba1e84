#!/usr/bin/env bash
# Going back in a real window, as a reader uses it on the demo: read past the
# first choice and on for a few pages, back through the history (PageUp) to
# the page of the choice, "g" reads on from there with the choice offered
# again, and the other answer goes down the other branch. The screens are
# compared with the demo's own references (tests/e2e/reference), and the
# number of pages back is what the headless runner's transcript says.
# Screenshots go to $E2E_OUT/going-back.
#
#   tests/e2e/test-going-back.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
REF=$HERE/reference
OUT=${E2E_OUT:-$HERE/out}/going-back
mkdir -p "$OUT"
rm -f "$OUT"/*.png
source "$HERE/xvfb-helpers.sh"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM

WORK=$(mktemp -d /tmp/qorix-back-XXXXXX)
cp -r "$ROOT/examples/demo" "$WORK/demo"
rm -f "$WORK"/demo/*.ssv
SCENARIO=$WORK/demo/demo.snr
finish() {
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT

# ---- How far back the choice lies, by the headless runner -------------------
# Twelve clicks to the choice of three, answer 1 and four pages on; then back
# one page at a time until the history shows the page the answer was taken on.
INPUTS=()
for _ in $(seq 1 12); do INPUTS+=(click); done
INPUTS+=(a)
for _ in $(seq 1 5); do INPUTS+=(click); done
for _ in $(seq 1 12); do INPUTS+=(back); done
(cd "$WORK" && DISPLAY= "$BUILD/qorix" --headless demo/demo.snr "${INPUTS[@]}") >"$OUT/headless.txt" 2>&1
# The number of "> back" lines before the first page that shows the answer.
BACKS=$(awk '/^> back$/ {n++} /^\(選んだ答え　丘の上へ\)$/ {print n; exit}' "$OUT/headless.txt")
check "the headless runner finds the choice's page in the history" test -n "$BACKS"
BACKS=${BACKS:-1}
echo "  the choice's page is $BACKS pages back"
# Then read on from it, the other answer and three pages on, and back again.
INPUTS=("${INPUTS[@]:0:18}")
for _ in $(seq 1 "$BACKS"); do INPUTS+=(back); done
INPUTS+=(readon b click click click)
for _ in $(seq 1 12); do INPUTS+=(back); done
(cd "$WORK" && DISPLAY= "$BUILD/qorix" --headless demo/demo.snr "${INPUTS[@]}") >"$OUT/headless-again.txt" 2>&1
AGAIN=$(awk '/^> readon$/ {on = 1} on && /^> back$/ {n++} on && /^\(選んだ答え　町のほうへ\)$/ {print n; exit}' "$OUT/headless-again.txt")
check "the headless runner reads on from the history and takes the other answer" test -n "$AGAIN"
AGAIN=${AGAIN:-1}

start_demo() {
  events_mark
  "$BUILD/qorix" "$SCENARIO" >>"$OUT/player.log" 2>&1 &
  PLAYER_PID=$!
  PLAYER_WIN=$(xdotool search --sync --onlyvisible --pid "$PLAYER_PID" 2>/dev/null | head -n1)
  [ -n "$PLAYER_WIN" ] || return 1
  # The pointer off the window: the answers keep the colour of the references.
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

# The screen $1 is the demo's reference ${2:-$1}: glyph edges may differ a
# little where another build of the fonts draws them; a word or a picture,
# far more.
like_reference() {
  local ae
  ae=$(compare -metric AE -fuzz 25% "$OUT/$1.png" "$REF/${2:-$1}.png" null: 2>&1)
  ae=${ae%% *}
  [ "${ae%.*}" -le 150 ] 2>/dev/null || { echo "  $1: $ae pixels differ from the reference" >&2; return 1; }
}

xvfb_start 1024x768x24 || exit 1
start_demo || { echo "FAIL the player starts with the demo"; exit 1; }

clicks 12
keep choice-three
check "twelve clicks reach the choice of three" like_reference choice-three
key 1
key space
keep letter
check "answer 1 goes up the hill" like_reference letter
clicks 4
keep hill-on

# Back through the history, one page at a time.
for _ in $(seq 1 "$BACKS"); do key Prior; done
keep history-choice
check "the history's page of the choice is pale blue" \
  test "$(count_colour "$OUT/history-choice.png" 'rgb(176,208,255)' 600 360 55 45)" -gt 500
check "the mark to read on from stands on the page" \
  test "$(count_colour "$OUT/history-choice.png" 'rgb(255,232,150)' 640 400 0 40)" -gt 50

key g
keep choice-again
check "\"g\" puts the choice back as it was, answers offered again" like_reference choice-again choice-three
check "and it is the choice of three seen the first time" same_picture "$OUT/choice-again.png" "$OUT/choice-three.png"

key 2
clicks 3
keep town
check "the other answer goes down the other branch: the town" like_reference town

# Forward in the history from here: the hill's pages have left it.
# Back again to the choice: the hill's pages have left the history, and the
# page keeps the other answer now.
for _ in $(seq 1 "$AGAIN"); do key Prior; done
keep history-after
check "the choice's page now says the other answer was taken" \
  test "$(count_colour "$OUT/history-after.png" 'rgb(176,208,255)' 600 34 20 405)" -gt 100
check "and is not the page seen before going back" sh -c "! compare -metric AE '$OUT/history-after.png' '$OUT/history-choice.png' null: 2>/dev/null"
key Escape

echo "going back: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
