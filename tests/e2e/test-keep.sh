#!/usr/bin/env bash
# What a reader kept is never destroyed, and a run never holds the reader, in
# a real window: a save file that is no save file is set aside beside itself
# and the box names both files; the player killed at every moment of that
# open leaves the set-aside copy and the save file each whole; a pause of ten
# minutes ends at Escape with the close question. Screenshots go to
# $E2E_OUT/keep.
#
#   tests/e2e/test-keep.sh BUILD_DIR [kills]
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
KILLS=${2:-24}
OUT=${E2E_OUT:-$HERE/out}/keep
mkdir -p "$OUT"
rm -f "$OUT"/*.png
source "$HERE/xvfb-helpers.sh"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM

WORK=$(mktemp -d /tmp/qorix-keep-XXXXXX)
finish() {
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT

printf 'Keep\r\nfirst page\r\n.w\r\nsecond page\r\n.w\r\n' >"$WORK/s.snr"
# Bytes that are no save file: a reader's file of some other program.
printf 'notes of another program\r\n\x00\x01\x02 binary\r\n' >"$WORK/damaged.bin"

start() {
  events_mark
  "$BUILD/qorix" "$1" >>"$OUT/player.log" 2>&1 &
  PLAYER_PID=$!
  PLAYER_WIN=$(xdotool search --sync --onlyvisible --pid "$PLAYER_PID" --name '.' 2>/dev/null | head -n1)
  [ -n "$PLAYER_WIN" ]
}

aside_files() { ls "$WORK" | grep -c '^s\.ssv\.damaged-' ; }
aside_whole() {
  local f
  for f in "$WORK"/s.ssv.damaged-*; do
    [ -e "$f" ] || continue
    cmp -s "$f" "$WORK/damaged.bin" || return 1
  done
}
# The save file is the damaged one (not yet replaced) or a whole new one.
save_whole() {
  cmp -s "$WORK/s.ssv" "$WORK/damaged.bin" && return 0
  [ "$(tr -cd '\n' <"$WORK/s.ssv" | wc -c)" -eq 139 ]
}
# Whatever happened, the reader's bytes are somewhere, whole.
bytes_kept() {
  cmp -s "$WORK/s.ssv" "$WORK/damaged.bin" && return 0
  [ "$(aside_files)" -ge 1 ]
}

xvfb_start 1024x768x24 || exit 1

# ---- A damaged save file is set aside, and the box says so ------------------
cp "$WORK/damaged.bin" "$WORK/s.ssv"
check "the player starts on a story with a damaged save file" start "$WORK/s.snr"
check "a box tells of the save file set aside" wait_event 'box open'
shot "$OUT/set-aside-box.png"
check "one copy set aside" test "$(aside_files)" -eq 1
check "the copy holds the reader's bytes" aside_whole
check "the new save file is whole" save_whole
unsee_event
answer_box Return
check "the story opens after the box" test "$(sed -n "${EV_MARK}p" "$QORIX_EVENT_LOG")" = stopped
grab_client "$OUT/after-box.png"
kill "$PLAYER_PID" 2>/dev/null
wait "$PLAYER_PID" 2>/dev/null
PLAYER_PID=
rm -f "$WORK"/s.ssv*

# ---- kill -9 at every moment of that open -------------------------------------
lost=0 torn=0 copies=0
for i in $(seq 1 "$KILLS"); do
  [ -e "$WORK/s.ssv" ] || cp "$WORK/damaged.bin" "$WORK/s.ssv"
  "$BUILD/qorix" "$WORK/s.snr" >>"$OUT/player.log" 2>&1 &
  pid=$!
  # The save file is opened once the window shows its first frame: the
  # kills fall from then on to after the box, spread over the rounds (a
  # few before the window, while the player starts).
  [ $((i % 6)) -ne 0 ] && xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1
  sleep "0.$(printf '%03d' $(( (i * 37) % 300 )))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  bytes_kept || lost=$((lost + 1))
  aside_whole || torn=$((torn + 1))
  [ -e "$WORK/s.ssv" ] && { save_whole || torn=$((torn + 1)); }
  # Back to a damaged file for the next round, the copies kept.
  cp "$WORK/damaged.bin" "$WORK/s.ssv"
done
copies=$(aside_files)
echo "  $KILLS kills: $copies copies set aside, $lost rounds without the reader's bytes, $torn torn files"
check "no kill lost the reader's bytes" test "$lost" -eq 0
check "no kill tore a copy or the save file" test "$torn" -eq 0
check "the copies survive every kill" aside_whole
rm -f "$WORK"/s.ssv*

# ---- A ten-minute pause ends at Escape, with the close question --------------
printf 'Wait\r\nbefore the pause\r\n.w\r\n.t 600000\r\nafter the pause\r\n.w\r\n' >"$WORK/w.snr"
check "the player starts on the pausing story" start "$WORK/w.snr"
check "it comes to rest on its first page" wait_stopped
focus_player
act key space
act key Escape
check "Escape in the pause brings the close question" wait_event 'box open' 20
shot "$OUT/close-question.png"
unsee_event
answer_box alt+y ends
check "answered yes, the player ends" player_wait_exit

echo "keep: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
