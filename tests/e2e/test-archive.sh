#!/usr/bin/env bash
# Stories opened straight from the archive they came in, in a real window:
# the demo packed as LZH (each header level), ZIP (Shift-JIS and UTF-8
# names) and self-extracting files of both kinds, under a Japanese folder
# name, opens from the command line and plays its first page from the cache;
# its save file lives beside the archive. A bookmark saved while reading
# survives clearing the cache. An archive with two scenarios offers a list;
# a hostile one is refused with a box and writes nothing. Screenshots go to
# $E2E_OUT/archive.
#
#   tests/e2e/test-archive.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${E2E_OUT:-$HERE/out}/archive
mkdir -p "$OUT"
rm -f "$OUT"/*.png
source "$HERE/xvfb-helpers.sh"
export SDL_AUDIODRIVER=dummy
unset QT_QPA_PLATFORM

# The player in a folder of its own: its recent list and working copy stay
# out of the build.
WORK=$(mktemp -d /tmp/qorix-archive-XXXXXX)
cp "$BUILD/qorix" "$WORK/qorix"
export XDG_CACHE_HOME=$WORK/cache
export QORIX_MESSAGE_LOG=$WORK/messages.log
finish() {
  xvfb_stop
  rm -rf "$WORK"
}
trap finish EXIT

TITLE='放課後の坂道　― Qorix デモ ―'
FOLDER='放課後'
members=("$FOLDER/demo.snr=$ROOT/examples/demo/demo.snr")
for f in "$ROOT"/examples/demo/*.{jpg,bmp,wav,ogg,mid}; do members+=("$FOLDER/$(basename "$f")=$f"); done
mkdir -p "$WORK/in"
make_archive() { "$BUILD/make-archive" "$@" >>"$OUT/player.log" 2>&1; }

start() {
  events_mark
  "$WORK/qorix" "$@" >>"$OUT/player.log" 2>&1 &
  PLAYER_PID=$!
  PLAYER_WIN=$(xdotool search --sync --onlyvisible --pid "$PLAYER_PID" 2>/dev/null | head -n1)
  [ -n "$PLAYER_WIN" ] || return 1
  xdotool mousemove 0 0
  focus_player
}
stop() {
  kill "$PLAYER_PID" 2>/dev/null
  wait "$PLAYER_PID" 2>/dev/null
  PLAYER_PID=
}
# Drops FILE on the player's window as a file manager would: drag-file
# starts a real drag (XDND) when pressed, and the pointer carries it over.
# The drag ends for its source before the player has fetched the file's name
# from it: the source stays until drag_done, once the player has acted.
DRAG_PID=
drop_file() {
  local dw dx dy cx cy i
  : >"$WORK/drag.out"
  "$BUILD/drag-file" "$1" >"$WORK/drag.out" 2>>"$OUT/player.log" &
  DRAG_PID=$!
  wait_window drag-file || return 1
  dw=$(xdotool search --onlyvisible --name '^drag-file$' | head -n1)
  read -r dx dy _ _ <<<"$(client_geometry "$dw")"
  read -r cx cy _ _ <<<"$(client_geometry "$PLAYER_WIN")"
  events_mark
  xdotool mousemove $((dx + 20)) $((dy + 20)) mousedown 1
  wait_until grep -q started "$WORK/drag.out" || return 1
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((dx + 20 + (cx + 320 - dx - 20) * i / 8)) $((dy + 20 + (cy + 240 - dy - 20) * i / 8))
  done
  wait_until grep -q accepted "$WORK/drag.out" || { xdotool mouseup 1; return 1; }
  xdotool mouseup 1
  wait_until grep -q dropped "$WORK/drag.out"
}
drag_done() {
  [ -n "$DRAG_PID" ] || return 0
  kill "$DRAG_PID" 2>/dev/null
  wait "$DRAG_PID" 2>/dev/null
  DRAG_PID=
  wait_no_window drag-file
}
title_is() { [ "$(xdotool getwindowname "$PLAYER_WIN" 2>/dev/null)" = "$1" ]; }
# The first page of the demo: its picture and text, not the black title screen.
first_page() { [ "$(convert "$1" -format %k info: 2>/dev/null)" -gt 1000 ]; }

xvfb_start || exit 1

for kind in lzh0 lzh1 lzh2 zip zip-utf8 sfx-zip sfx-lzh; do
  case $kind in
    sfx-*) file="$WORK/in/$kind.exe" ;;
    lzh*) file="$WORK/in/$kind.lzh" ;;
    *) file="$WORK/in/$kind.zip" ;;
  esac
  make_archive "$kind" "$file" "${members[@]}"
  start "$file" && wait_stopped
  check "$kind: the demo opens from the archive" wait_until title_is "$TITLE"
  grab_client "$OUT/$kind.png"
  check "$kind: its first page is shown" first_page "$OUT/$kind.png"
  check "$kind: the save file is beside the archive" test -f "$file.saves/$FOLDER/demo.ssv"
  check "$kind: the story plays from the cache" test -f "$(ls -d "$XDG_CACHE_HOME"/qorix/archives/*/"$FOLDER" | head -n1)/home.jpg"
  stop
done

# The same archives dropped on the window, one after another.
start && wait_event ready
for kind in lzh0 lzh1 lzh2 zip zip-utf8 sfx-zip sfx-lzh; do
  # A copy of its own, whose save file shows that this drop opened it.
  mkdir -p "$WORK/drop"
  file=$(ls "$WORK"/in/"$kind".{lzh,zip,exe} 2>/dev/null | head -n1)
  cp "$file" "$WORK/drop/" && file=$WORK/drop/$(basename "$file")
  xdotool mousemove 0 0
  check "drop $kind: taken" drop_file "$file"
  wait_stopped
  drag_done
  check "drop $kind: the demo opens" wait_until title_is "$TITLE"
  check "drop $kind: its save file is beside the dropped archive" test -f "$file.saves/$FOLDER/demo.ssv"
  grab_client "$OUT/drop-$kind.png"
  check "drop $kind: its first page is shown" first_page "$OUT/drop-$kind.png"
done
# Closed as a reader closes it, so that the recent list is written.
act key d
answer_box alt+y ends
player_wait_exit

# The recent list names the last one dropped through its archive, and
# opens it from there.
start && wait_event ready
read -r cx cy _ _ <<<"$(client_geometry "$PLAYER_WIN")"
open_menu $((cx + 320)) $((cy + 300))
xdotool key Down Right
wait_event 'menu open'
shot "$OUT/recent.png"
check "recent: the archive's story is first" grep -q "^$WORK/drop/sfx-lzh.exe/$FOLDER/demo.snr" "$WORK/mepla.rdf"
events_mark
xdotool key Return
wait_stopped
check "recent: the story opens from its archive" wait_until title_is "$TITLE"
stop

# A bookmark saved in the archive's story, the cache cleared, the story
# opened again: the bookmark brings the same page back.
ARCHIVE=$WORK/in/lzh2.lzh
start "$ARCHIVE" && wait_stopped
advance key space && advance key space
grab_client "$OUT/bookmarked.png"
act key s
answer_box Return
stop
rm -rf "$XDG_CACHE_HOME"
start "$ARCHIVE" && wait_stopped
act key l
answer_box Return
grab_client "$OUT/bookmark-loaded.png"
check "bookmark: the cache was unpacked anew" test -d "$XDG_CACHE_HOME/qorix/archives"
check "bookmark: loaded after clearing the cache, the same page" same_picture "$OUT/bookmarked.png" "$OUT/bookmark-loaded.png"
stop

# Two scenarios: a list, the most likely first; Return takes it.
make_archive zip "$WORK/in/two.zip" "${members[@]}" "$FOLDER/sample.txt=$ROOT/examples/demo/sample.txt"
start "$WORK/in/two.zip"
check "list: offered for two scenarios" wait_event 'dialog open'
shot "$OUT/list.png"
xdotool key Return
wait_event 'dialog closed' && wait_stopped
check "list: the first, the .snr, opens" wait_until title_is "$TITLE"
stop

# A hostile archive: refused with a box, nothing written outside the cache.
printf 'T\r\nx\r\n' >"$WORK/evil.snr"
make_archive zip "$WORK/in/evil.zip" "a.snr=$WORK/evil.snr" "../ee=$WORK/evil.snr"
start "$WORK/in/evil.zip"
check "hostile: refused with a box" wait_event 'box open'
shot "$OUT/hostile.png"
check "hostile: the box says why" grep -q '外を指して' "$QORIX_MESSAGE_LOG"
xdotool key Return
check "hostile: nothing written beside the archive" test ! -e "$WORK/in/ee" -a ! -e "$WORK/ee"
stop

# The authors' tools: --check every scenario of an archive, --explore its
# most likely one, each named through the archive.
"$BUILD/qorix" --check --format=json "$WORK/in/two.zip" >"$WORK/check.json" 2>>"$OUT/player.log"
check "--check: the archive's scenarios check clean" test $? -eq 0
check "--check: both named through the archive" grep -q "two.zip/$FOLDER/sample.txt" "$WORK/check.json"
"$BUILD/qorix" --explore "$WORK/in/sfx-lzh.exe" >"$WORK/explore.txt" 2>>"$OUT/player.log"
check "--explore: every path of the demo ends" test $? -eq 0
check "--explore: the report names the story through the archive" grep -q "^$WORK/in/sfx-lzh.exe/$FOLDER/demo.snr" "$WORK/explore.txt"

echo "archive: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
