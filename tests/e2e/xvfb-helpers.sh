# Helpers for driving the player in a real window under Xvfb.
# Source this file; it starts nothing by itself.
#
#   xvfb_start [WxHxD]      starts Xvfb -noreset on a free display from :50 up,
#                           exports DISPLAY, and a window manager when one is
#                           installed (maximizing needs one)
#   xvfb_stop               ends what xvfb_start and player_start started
#   player_start BIN ARGS   starts the player, waits for its main window;
#                           sets PLAYER_PID and PLAYER_WIN
#   window_count NAME       how many visible windows have this exact title
#   wait_window NAME [N]    waits until N (default 1) such windows are shown
#   shot FILE               screenshot of the whole screen
#   screen_size             "WxH" of the X screen as the server has it now
#   white_box FILE          "WxH+X+Y" of the pure white pixels in a screenshot
#   check NAME CMD...       runs CMD, prints "ok NAME" or "FAIL NAME", counts
#   pixel FILE X Y          "R,G,B" of one pixel of a screenshot
#   near GOT WANT           the colours are within 40 in every channel
#   count_colour FILE C W H X Y   pixels of exactly colour C in a box
#   focus_player            raises the player's window with the keyboard
#   grab_client FILE        its 640x480 client area (any ImageMagick name)
#   screen_hash             a hash of the client area, through $WORK/now.rgb
#   events_mark             the lines of the player's event log so far are old
#   wait_event ERE [S]      waits for a new line of the event log matching ERE
#                           (its whole line), at most S seconds (default 60,
#                           which only a hang reaches); marks it as seen
#   act CMD...              marks the log, focuses the player, runs xdotool CMD
#   wait_stopped            wait_event stopped: the story is at rest, drawn,
#                           and takes input again
#   box_window              the id of the player's box or menu on top
#   advance CMD...          act, then wait_stopped
#   answer_box KEY [ends]   waits for a box, answers it with KEY, waits for
#                           the player to come to rest or the next box (not
#                           when the answer ENDS the player)
#   unsee_event             the line wait_event saw last counts as new again
#   open_menu X Y           the menu by a right click at X Y; waits for it
#   weston_click X Y        a click at X Y of a Weston output under Xvfb
#   wait_until CMD...       polls CMD until it succeeds (at most 60 s)
#   client_size_is WxH      the player's client area has that size
#
# The player started by these scripts appends a line to $QORIX_EVENT_LOG for
# every state a script waits for (src/shell/EventLog.h): the scripts wait for
# those lines, never for a number of seconds.
#
# E2E_NO_WM=1 makes xvfb_start start no window manager.

E2E_PASSED=0
E2E_FAILED=0
E2E_PIDS=()

xvfb_start() {
  local geometry=${1:-1024x768x24} tries pid n numberfile i
  numberfile=$(mktemp)
  for tries in 1 2 3; do
    # Without -noreset the server resets when its last client leaves, and a
    # client that connects at that moment is refused.
    if [ -n "${E2E_DISPLAY:-}" ]; then
      # E2E_DISPLAY picks the display number (one per engineer on a shared machine).
      n=${E2E_DISPLAY#:}
      Xvfb ":$n" -screen 0 "$geometry" -noreset -nolisten tcp >/dev/null 2>&1 &
      pid=$!
    else
      # The server takes the first free display itself and writes its number
      # once it accepts clients: scripts started at the same moment never pick
      # the same one.
      : >"$numberfile"
      Xvfb -displayfd 3 -screen 0 "$geometry" -noreset -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
      pid=$!
      n=
      # A generous bound that only a server that cannot start reaches.
      for i in $(seq 1 600); do
        n=$(head -n1 "$numberfile")
        [ -n "$n" ] || ! kill -0 "$pid" 2>/dev/null && break
        sleep 0.1
      done
      [ -n "$n" ] || { kill "$pid" 2>/dev/null; continue; }
    fi
    export DISPLAY=":$n"
    for i in $(seq 1 600); do
      if xdpyinfo_ok; then
        E2E_PIDS+=("$pid")
        if [ -z "${E2E_NO_WM:-}" ] && command -v openbox >/dev/null; then
          openbox --sm-disable >/dev/null 2>&1 &
          E2E_PIDS+=("$!")
          wait_until wm_running
        fi
        rm -f "$numberfile"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
  done
  rm -f "$numberfile"
  echo "Xvfb did not start" >&2
  return 1
}

# A window manager has taken the screen.
wm_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The server answers (xrandr is there whenever the tests run; it needs no window).
xdpyinfo_ok() {
  xrandr --current >/dev/null 2>&1
}

xvfb_stop() {
  local i
  : >"$QORIX_EVENT_LOG"
  EV_MARK=0
  if [ -n "${PLAYER_PID:-}" ]; then
    kill "$PLAYER_PID" 2>/dev/null
    wait "$PLAYER_PID" 2>/dev/null
    PLAYER_PID=
  fi
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${E2E_PIDS[$i]}" 2>/dev/null
    wait "${E2E_PIDS[$i]}" 2>/dev/null
  done
  E2E_PIDS=()
}

player_start() {
  local bin=$1; shift
  "$bin" "$@" >"${E2E_LOG:-/dev/null}" 2>&1 &
  PLAYER_PID=$!
  PLAYER_WIN=$(xdotool search --sync --onlyvisible --pid "$PLAYER_PID" --name '^Qorix$' 2>/dev/null | head -n1)
  [ -n "$PLAYER_WIN" ]
}

# True when the player ends by itself (within 60 s, which only a hang
# reaches); the argument of older callers is ignored.
player_wait_exit() {
  wait_until player_gone || return 1
  wait "$PLAYER_PID" 2>/dev/null
  PLAYER_PID=
}
player_gone() { ! kill -0 "$PLAYER_PID" 2>/dev/null; }

window_count() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l
}

wait_window() {
  wait_until window_count_at_least "$1" "${2:-1}"
}
window_count_at_least() { [ "$(window_count "$1")" -ge "$2" ]; }

wait_no_window() {
  wait_until window_count_at_most "$1" "${2:-0}"
}
window_count_at_most() { [ "$(window_count "$1")" -le "$2" ]; }

shot() {
  import -window root "$1" 2>/dev/null
}

screen_size() {
  xrandr --current 2>/dev/null | sed -n 's/.*current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p' | head -n1
}

# Waits until the screen has the given size.
wait_screen_size() {
  wait_until screen_size_is "$1"
}
screen_size_is() { [ "$(screen_size)" = "$1" ]; }

white_box() {
  convert "$1" -fill black +opaque white -format '%@' info: 2>/dev/null
}

check() {
  local name=$1; shift
  if "$@"; then
    echo "ok   $name"
    E2E_PASSED=$((E2E_PASSED + 1))
  else
    echo "FAIL $name"
    E2E_FAILED=$((E2E_FAILED + 1))
  fi
}

# "X Y W H" of a window's client area on the screen.
client_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF}
    END {print x, y, w, h}'
}

# "X Y" of the top-left pure white pixel box inside a window's client area,
# relative to that client area, in a screenshot taken while it was shown.
client_white_origin() {
  local file=$1 x y w h
  read -r x y w h <<<"$2"
  convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -fill black +opaque white -format '%@' info: 2>/dev/null |
    sed -n 's/^[0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\)$/\1 \2/p'
}

# The window manager's state atoms of a window, one line.
wm_state() {
  xprop -id "$1" _NET_WM_STATE 2>/dev/null
}

# True when the window asks for no frame (Motif hints, decorations 0).
borderless() {
  local hints
  hints=$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null) || return 1
  # flags, functions, decorations, ...: decorations is the third number.
  echo "$hints" | awk -F'= ' '{split($2, v, ", "); exit !((v[1] % 4) >= 2 && v[3] == 0)}'
}

# Two screenshots show the same picture.
same_picture() {
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "${diff%% *}" = "0" ]
}

# The player keeps its window's size and place in the user's configuration
# folder; every run here starts as a first run would.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
# The click-wait mark shows a second after the story stops (the reader's
# setting). The scripts take a screen as soon as the player says it is at
# rest, but a loaded machine may take longer than a second to capture it, and
# the mark would then be in a picture compared with its reference: it shows
# only after an hour here. test-comforts.sh, which looks for it, sets its own.
mkdir -p "$XDG_CONFIG_HOME/qorix"
printf '[reading]\nmarkDelay=3600000\n' >"$XDG_CONFIG_HOME/qorix/qorix.conf"
# Likewise the reader's reading state (read lines, continue places, notes).
XDG_DATA_HOME=$(mktemp -d)
export XDG_DATA_HOME

# The player's event log, shared by every player a script starts.
QORIX_EVENT_LOG=$XDG_CONFIG_HOME/events.log
: >"$QORIX_EVENT_LOG"
export QORIX_EVENT_LOG
EV_MARK=0

events_mark() {
  EV_MARK=$(wc -l <"$QORIX_EVENT_LOG")
}

wait_event() {
  local pattern=$1 limit=${2:-60} deadline n
  deadline=$((SECONDS + limit))
  while :; do
    n=$(awk -v from="$EV_MARK" -v re="^($pattern)\$" 'NR > from && $0 ~ re { print NR; exit }' "$QORIX_EVENT_LOG")
    if [ -n "$n" ]; then EV_MARK=$n; return 0; fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "  no \"$pattern\" from the player within $limit s (last: $(tail -n1 "$QORIX_EVENT_LOG"))" >&2
      return 1
    fi
    sleep 0.05
  done
}

wait_stopped() { wait_event stopped "$@"; }

act() {
  events_mark
  focus_player
  xdotool "$@"
}

# Gives the player an input ($@, an xdotool command) and waits until the
# story is at rest again and takes input.
advance() {
  act "$@"
  wait_stopped || { echo "  the player did not come to rest after: $*" >&2; return 1; }
}

# A box of the player shows, is answered with KEY and goes away; the player
# then comes to rest, unless the answer ENDS it (a second argument "ends").
answer_box() {
  local key=$1 ends=${2:-} box
  wait_event 'box open' || { echo "  no box" >&2; return 1; }
  box=$(box_window)
  [ -n "$box" ] && xdotool windowactivate --sync "$box" 2>/dev/null
  xdotool key "$key"
  [ -n "$ends" ] && return 0
  wait_event 'box closed' || return 1
  # At rest, or a box that follows this one, left for the next answer_box.
  wait_event 'stopped|box open' || return 1
  if [ "$(sed -n "${EV_MARK}p" "$QORIX_EVENT_LOG")" = "box open" ]; then EV_MARK=$((EV_MARK - 1)); fi
  focus_player
}

# The box that wait_event has just seen open is left for answer_box.
unsee_event() { EV_MARK=$((EV_MARK - 1)); }

# Clicks at X Y of Weston's output. Weston's X11 back end moves its own
# pointer by how far the X pointer moved since it last saw it, and stops it
# at the output's edges, so the two can point at different places: a move to
# the corner first puts both at the same one.
weston_click() {
  xdotool mousemove 0 0
  xdotool mousemove "$1" "$2" click 1
}

# Opens the menu with the right button at X Y of the screen.
open_menu() {
  act mousemove "$1" "$2" click 3
  wait_event 'menu open'
}

# Waits until CMD... succeeds: for what the window system decides (a size,
# a place) rather than the player; at most 60 s, which only a hang reaches.
wait_until() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && { echo "  still not: $*" >&2; return 1; }
    sleep 0.05
  done
}

# The player's client area has this size ("WxH").
client_size_is() {
  local w h
  read -r _ _ w h <<<"$(client_geometry "$PLAYER_WIN")"
  [ "${w}x$h" = "$1" ]
}

box_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$PLAYER_PID" 2>/dev/null); do
    [ "$w" != "$PLAYER_WIN" ] && echo "$w"
  done | tail -n1
}

# The colour of one pixel of a screenshot, as "R,G,B" in 0..255.
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info: 2>/dev/null
}
# The pixel is within 40 of the colour in every channel (the JPEG's dither).
near() {
  local got=$1 want=$2
  awk -v a="$got" -v b="$want" 'BEGIN { split(a, x, ","); split(b, y, ",");
    for (i = 1; i <= 3; i++) { d = x[i] - y[i]; if (d < -40 || d > 40) exit 1 } }'
}
# How many pixels of exactly this colour lie in the box W H X Y of a screenshot.
count_colour() {
  convert "$1" -crop "$3x$4+$5+$6" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}

# Activates the player's window; a window manager that never does so (a box
# on top that keeps the focus) ends the wait at a bound only a hang reaches.
focus_player() {
  timeout 20 xdotool windowactivate --sync "$PLAYER_WIN" 2>/dev/null ||
    timeout 20 xdotool windowfocus --sync "$PLAYER_WIN" 2>/dev/null
}

grab_client() {
  local x y
  read -r x y _ _ <<<"$(client_geometry "$PLAYER_WIN")"
  import -window root -crop "640x480+$x+$y" +repage -depth 8 "$1" 2>/dev/null
}

screen_hash() {
  grab_client "rgb:$WORK/now.rgb" && md5sum <"$WORK/now.rgb" | cut -d' ' -f1
}
