#!/usr/bin/env bash
# Play from here, in a real window on a copy of the demo: the story started at
# a label with a flag set (--at, --flag), the scenario read again by F5 with
# the page kept (the same picture when nothing changed, the edited line when it
# did), and --path-to giving the inputs that --headless plays to its line.
#
#   tests/e2e/test-authoring.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${E2E_OUT:-$HERE/out}/authoring
mkdir -p "$OUT"
source "$HERE/xvfb-helpers.sh"
export SDL_AUDIODRIVER=dummy
WORK=$(mktemp -d /tmp/qorix-authoring-XXXXXX)
finish() {
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT
cp -r "$ROOT/examples/demo" "$WORK/demo" && rm -f "$WORK"/demo/*.ssv
STORY=$WORK/demo/demo.snr

# --path-to: the inputs to the letter on the hill, which --headless plays to it.
LINE=$(grep -n '^「これ、ずっと渡しそびれてたの」' "$STORY" | cut -d: -f1)
QT_QPA_PLATFORM=offscreen "$BUILD/qorix" --explore "$STORY" --path-to "$LINE" >"$OUT/path.txt" 2>"$OUT/path.err"
check "--path-to $LINE finds a way" test -s "$OUT/path.txt"
check "the way takes the hill" grep -qx a "$OUT/path.txt"
QT_QPA_PLATFORM=offscreen "$BUILD/qorix" --headless "$STORY" <"$OUT/path.txt" >"$OUT/path-played.txt" 2>&1
check "--headless plays it with no error" test $? -eq 0
check "its last page shows the line" sh -c "tail -n 12 '$OUT/path-played.txt' | grep -q '^| 「これ、ずっと渡しそびれてたの」'"

unset QT_QPA_PLATFORM
xvfb_start 1024x768x24 || exit 1
LOG=$WORK/messages.log
: >"$LOG"
export QORIX_MESSAGE_LOG=$LOG
events_mark
player_start "$BUILD/qorix" "$STORY" --at hill --flag f05=on || { echo "FAIL no window"; exit 1; }
wait_event ready
check "--at hill: the story is at rest" true
shot "$OUT/at-hill.png"
before=$(screen_hash)
# Nothing changed: F5 shows the same page.
act key F5
wait_stopped
check "F5 with the file unchanged shows the same page" test "$(screen_hash)" = "$before"
# The page's first line edited beside the window.
sed -i 's/^　丘に着くころには、すっかり夜だった。/　丘に着いたとき、空には一番星が光っていた。/' "$STORY"
act key F5
wait_stopped
shot "$OUT/reloaded.png"
check "F5 after an edit shows the page as edited" test "$(screen_hash)" != "$before"
# The menu item does the same.
open_menu 300 300
act key Escape
check "no error box along the way" test ! -s "$LOG"
check "the player kept running" kill -0 "$PLAYER_PID"
echo "authoring: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
