#!/usr/bin/env bash
# Reading aloud, as a reader who hears the story uses it: "y" turns the voice
# on and the page on screen is read, each click's new line is read, and at a
# choice the answers with their numbers. The voice is speech-dispatcher with
# espeak-ng's Japanese voice, started here with its sound going to a file
# (ALSA's file plugin) instead of a sound card; the player logs what it gave
# the voice, and the file shows that speech came of it. Then, with a
# speech-dispatcher that has no Japanese voice, "y" says so in a box.
#
#   tests/e2e/test-voice.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../../build}" && pwd)
OUT=${E2E_OUT:-$HERE/out}/voice
mkdir -p "$OUT"
rm -f "$OUT"/*.png
source "$HERE/xvfb-helpers.sh"
if ! command -v speech-dispatcher >/dev/null || ! command -v sox >/dev/null ||
  ! espeak-ng --voices=ja 2>/dev/null | grep -q ' ja ' ||
  [ ! -e /usr/lib/x86_64-linux-gnu/qt6/plugins/texttospeech/libqtexttospeech_speechd.so ]; then
  echo "skip voice (speech-dispatcher, espeak-ng, sox or Qt's speechd plugin missing: scripts/install-deps)"
  exit 0
fi
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM
WORK=$(mktemp -d /tmp/qorix-voice-XXXXXX)
chmod 700 "$WORK"
SPD_PID=
stop_speech() {
  [ -n "$SPD_PID" ] && { kill "$SPD_PID" 2>/dev/null; wait "$SPD_PID" 2>/dev/null; }
  SPD_PID=
}
finish() {
  xvfb_stop
  stop_speech
  rm -rf "$WORK"
}
trap finish EXIT
export QORIX_MESSAGE_LOG=$WORK/messages.log
: >"$QORIX_MESSAGE_LOG"

printf '%s\r\n' '声' 'ねこである。' '.w' 'なまえはまだない。' '.w' '.? みぎへ,ひだりへ' '.. a' '.. a' '.. nothing' \
  '**a' 'おわり' '.w' '.e' | iconv -f UTF-8 -t CP932 >"$WORK/neko.snr"

# speech-dispatcher of its own, with one module, its sound into a file.
start_speech() {
  local module=$1 conf=$WORK/spd-$1
  mkdir -p "$conf/modules" "$WORK/home"
  cp /etc/speech-dispatcher/modules/*.conf "$conf/modules/"
  printf 'AudioOutputMethod "alsa"\nAddModule "%s" "sd_%s" "%s.conf"\nDefaultModule %s\n' \
    "$module" "$module" "$module" "$module" >"$conf/speechd.conf"
  printf 'pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' \
    "$WORK/heard.raw" >"$WORK/home/.asoundrc"
  HOME=$WORK/home speech-dispatcher --run-single --timeout 0 --communication-method unix_socket \
    --socket-path "$WORK/speechd.sock" --config-dir "$conf" --log-dir "$OUT" >>"$OUT/speechd.out" 2>&1 &
  SPD_PID=$!
  wait_until test -S "$WORK/speechd.sock"
  export SPEECHD_ADDRESS=unix_socket:$WORK/speechd.sock
}
# The sound written so far: RMS amplitude (0 to 1) of signed 16-bit samples.
loudness() {
  [ -s "$WORK/heard.raw" ] || { echo 0; return; }
  sox -t raw -r 22050 -e signed -b 16 -c 1 "$WORK/heard.raw" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}
sound_heard() { awk -v l="$(loudness)" 'BEGIN { exit !(l > 0.01) }'; }

start_speech espeak-ng
xvfb_start || exit 1
events_mark
player_start "$BUILD/qorix" "$WORK/neko.snr" || { echo "FAIL the player did not start"; exit 1; }
wait_stopped
act key y
check "y turns the voice on and the page is read" wait_event 'say ねこである。' 90
wait_until sound_heard
check "speech-dispatcher made speech of it (RMS $(loudness))" sound_heard
check "the setting is kept" grep -q '^speak=true' "$XDG_CONFIG_HOME/qorix/qorix.conf"
act click --window "$PLAYER_WIN" 1
check "a click's new line is read, and only it" wait_event 'say なまえはまだない。'
act click --window "$PLAYER_WIN" 1
check "at a choice the answers are read with their numbers" wait_event 'say 1、みぎへ。2、ひだりへ'
shot "$OUT/choice.png"
act key y
wait_stopped
check "y again turns it off" grep -q '^speak=false' "$XDG_CONFIG_HOME/qorix/qorix.conf"
xvfb_stop
stop_speech

# No voice at all: the dummy module only, which Qt does not count as one.
rm -f "$WORK/speechd.sock"
start_speech dummy
printf '[reading]\nmarkDelay=3600000\n' >"$XDG_CONFIG_HOME/qorix/qorix.conf"
xvfb_start || exit 1
events_mark
player_start "$BUILD/qorix" "$WORK/neko.snr" || { echo "FAIL the player did not start"; exit 1; }
wait_stopped
act key y
wait_event 'box open' 90
unsee_event
shot "$OUT/no-voice.png"
check "with no voice a box says what to install" grep -q 'speech-dispatcher-espeak-ng など' "$QORIX_MESSAGE_LOG"
answer_box Return
check "the setting stays on, to speak once a voice is there" grep -q '^speak=true' "$XDG_CONFIG_HOME/qorix/qorix.conf"

echo "voice: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
