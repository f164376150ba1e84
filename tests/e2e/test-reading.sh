#!/usr/bin/env bash
# A fast reader in a real window: keys come faster than the story's fades,
# pans and pauses, and a bookmark is saved at every page, during transitions
# too. Once for each answer of the first choice, the demo must be read to its
# end with no error box, the save file kept whole, and bookmark は loadable.
#
#   tests/e2e/test-reading.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${E2E_OUT:-$HERE/out}/reading
mkdir -p "$OUT"
source "$HERE/xvfb-helpers.sh"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM
WORK=$(mktemp -d /tmp/qorix-reading-XXXXXX)
finish() {
  # What the player said, kept for a failure's diagnosis.
  [ -f "${QORIX_EVENT_LOG:-}" ] && cp "$QORIX_EVENT_LOG" "$OUT/events.log"
  cp "$WORK"/messages-*.log "$OUT"/ 2>/dev/null
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT
xvfb_start 1024x768x24 || exit 1

# The player's last state in the event log, leaving out its timers' lines.
last_state() { grep -Ev '^(mark|size|mode|menu) ' "$QORIX_EVENT_LOG" | tail -n1; }
at_rest_or_box() { last_state | grep -Eqx 'stopped|box open'; }

# The box texts that are not errors: the bookmark notices and the close question.
NOTICES='^(しおり「.」を、ここに挟みました。|しおり「.」の場所を見つけました。|終了しますか？)$'

for answer in 1 2 3; do
  rm -rf "$WORK/demo" && cp -r "$ROOT/examples/demo" "$WORK/demo" && rm -f "$WORK"/demo/*.ssv
  LOG=$WORK/messages-$answer.log
  : >"$LOG"
  export QORIX_MESSAGE_LOG=$LOG
  events_mark
  "$BUILD/qorix" "$WORK/demo/demo.snr" >>"$OUT/player.log" 2>&1 &
  PLAYER_PID=$!
  PLAYER_WIN=$(xdotool search --sync --onlyvisible --pid "$PLAYER_PID" 2>/dev/null | head -n1)
  wait_event ready
  # Space, the bookmark key and Return for its notice, and the answer key,
  # each well inside the 220 ms of a fade step, until the story has been read
  # to its end (the end writes global flag g00 into the save file). The
  # pauses between the keys are the reader's pace, not waits for the player.
  ended=no
  for i in $(seq 1 120); do
    xdotool key --window "$PLAYER_WIN" space; sleep 0.12
    xdotool key --window "$PLAYER_WIN" s; sleep 0.12
    xdotool key Return; sleep 0.12
    xdotool key --window "$PLAYER_WIN" "$answer"; sleep 0.12
    if [ $((i % 10)) -eq 0 ] && [ -f "$WORK/demo/demo.ssv" ] && head -c 1 "$WORK/demo/demo.ssv" | grep -q 1; then
      ended=yes
      break
    fi
  done
  check "answer $answer: the story was read to its end" test "$ended" = yes
  check "answer $answer: the player kept running" kill -0 "$PLAYER_PID"
  check "answer $answer: no error box" sh -c "! grep -Ev '$NOTICES' '$LOG'"
  check "answer $answer: bookmarks were saved along the way" test "$(grep -c 'を、ここに挟みました' "$LOG")" -ge 10
  check "answer $answer: the save file keeps its 139 lines" test "$(wc -l <"$WORK/demo/demo.ssv")" -eq 139
  # The quick keys may leave a run going or a notice open: the notices are
  # answered until the player is at rest, then the bookmark saved last
  # loads without an error.
  until [ "$(last_state)" = stopped ]; do
    wait_until at_rest_or_box || break
    if [ "$(last_state)" = "box open" ]; then
      EV_MARK=$(($(grep -n '^box open$' "$QORIX_EVENT_LOG" | tail -n1 | cut -d: -f1) - 1))
      answer_box Return || break
    fi
  done
  before=$(wc -l <"$LOG")
  # Boxes are looked for from the player's last rest on: a notice may open
  # between that line and this one.
  EV_MARK=$(grep -n '^stopped$' "$QORIX_EVENT_LOG" | tail -n1 | cut -d: -f1)
  # A bookmark key of the quick loop still queued may bring its notice after
  # the player said it was at rest; the load key pressed while that notice is
  # open goes to the notice and does nothing. A space or answer key still
  # queued may start a run instead, whose input lock takes the load key. So
  # the key is pressed, and a box answered or the run's end waited for, again,
  # until the load's own box has come (a hang ends at wait_event's limit).
  # The toolkit hands a key to the window it believes has the focus, not to
  # the one the event names: a key sent while the window manager has not yet
  # given the focus back after a notice went nowhere, one run in ten. So the
  # player's window is activated first, as a reader's click on it would, and
  # a key that brought no answer at all is pressed again.
  loaded() { tail -n +$((before + 1)) "$LOG" | grep -qx 'しおり「は」の場所を見つけました。'; }
  for _ in 1 2 3 4 5 6 7 8; do
    focus_player
    xdotool key --window "$PLAYER_WIN" l
    wait_event 'box open|stopped' 20 || continue
    if [ "$(sed -n "${EV_MARK}p" "$QORIX_EVENT_LOG")" = "box open" ]; then
      unsee_event
      answer_box Return || break
    fi
    loaded && break
  done
  check "answer $answer: bookmark は loads" loaded
  loaded || cp "$QORIX_EVENT_LOG" "$OUT/events-$answer.log"
  shot "$OUT/answer-$answer.png"
  kill "$PLAYER_PID" 2>/dev/null; wait "$PLAYER_PID" 2>/dev/null; PLAYER_PID=
  grep -Ev "$NOTICES" "$LOG" | head -5
done
echo "reading: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
