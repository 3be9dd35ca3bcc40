#!/usr/bin/env bash
# The real program under Xvfb with openbox, on its own home, settings and
# data root: the profile gate on a fresh store, then the maximized window,
# its screenshot, the protected quit and the fullscreen mode, the eight
# menus of the title bar, the Quit key and the hosted dialogs' windows.
# Usage: main_window_x11_test.sh <FenkQtQuick> <artifact folder>
set -euo pipefail
program=$1
. "$(dirname "$0")/x11_session.sh" "$2" wmctrl import identify
start_display 1920x1080x24
store="$work/config/Ostrand Digital/Fenk Karaoke.conf"

start() {
  "$program" >"$work/out.log" 2>"$work/err.log" &
  fenk=$!
  pids+=($fenk)
  window=$(visible_window '^Fenk - ') || fail "no window: $(cat "$work/err.log")"
  sleep 2
}
# Ends the run through the confirmation: close, then Tab to "Yes, Quit" and Return.
quit_through_confirmation() {
  wmctrl -i -c "$window"
  sleep 1
  kill -0 "$fenk" 2>/dev/null || fail "the window closed without asking"
  xdotool key --window "$window" Tab
  sleep 0.3
  xdotool key --window "$window" Return
  local status=0
  timeout 20 tail --pid="$fenk" -f /dev/null || { import -window root "$artifacts/quit-failed.png"; fail "the program did not end"; }
  wait "$fenk" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status"
}
set_key() {
  local key=$1 value=$2
  mkdir -p "$(dirname "$store")"
  touch "$store"
  if grep -q "^$key=" "$store"; then
    sed -i "s|^$key=.*|$key=$value|" "$store"
  elif grep -q '^\[application\]' "$store"; then
    sed -i "s|^\[application\]|[application]\n$key=$value|" "$store"
  else
    printf '[application]\n%s=%s\n' "$key" "$value" >>"$store"
  fi
  grep -q "^$key=$value\$" "$store" || fail "could not store $key"
  rm -f "$FENK_PORTABLE_SETTINGS_PATH"
}

# A fresh store shows the profile gate: the window close brings it back.
start
visible_window '^Fenk Profile Chooser$' >/dev/null || fail "no profile gate"
wmctrl -i -c "$window"
sleep 1
kill -0 "$fenk" 2>/dev/null || fail "the gate let the window close"
kill "$fenk"; wait "$fenk" 2>/dev/null || true

# A store that passed the gate: the maximized window.
set_key showProfileChooserAtStartup false
start
name=$(xprop -id "$window" WM_NAME)
[[ "$name" == *'"Fenk - '?* ]] || fail "window name $name"
state=$(xprop -id "$window" _NET_WM_STATE)
[[ "$state" == *_NET_WM_STATE_MAXIMIZED_VERT* && "$state" == *_NET_WM_STATE_MAXIMIZED_HORZ* ]] || fail "state $state"
picture="$artifacts/operator-window-maximized.png"
import -window root "$picture"
colours=$(identify -format '%k' "$picture")
[ "$colours" -gt 36 ] || fail "a blank screen: $colours colours"
title=$(convert "$picture" -format '%[pixel:p{700,24}]' info:)
canvas=$(convert "$picture" -format '%[pixel:p{4,600}]' info:)
[ "$title" != "$canvas" ] || fail "the title bar is the canvas colour"
quit_through_confirmation

# The eight menus in the title bar: the columns of their titles, read from
# the screenshot; a click on the seventh ("Window") opens its menu.
start
menus="$artifacts/operator-window-menus.png"
import -window root "$menus"
[ "$(identify -format '%k' "$menus")" -gt 36 ] || fail "a blank screen under the menus"
background=$(convert "$menus" -format '%[pixel:p{14,13}]' info:)
columns=$(convert "$menus" -crop 760x22+0+16 +repage -fuzz 12% -fill black -opaque "$background" \
  -fill white +opaque black -colorspace gray -scale 760x1! -threshold 0 txt:- |
  sed -n 's/^\([0-9]*\),0:.*#FFFFFF.*/\1/p')
titles=$(awk 'NR == 1 || $1 > last + 9 { if (NR > 1) print start, last; start = $1 } { last = $1 } END { if (NR) print start, last }' <<<"$columns")
count=$(wc -l <<<"$titles")
[ "$count" -ge 8 ] || fail "menu titles found: $count"
read -r left right < <(sed -n 7p <<<"$titles")
click_x=$(( (left + right) / 2 ))
xdotool mousemove "$click_x" 27 click 1
sleep 1
opened="$artifacts/operator-window-menu-open.png"
import -window root "$opened"
changed=$(compare -metric AE -crop 320x200+"$((click_x > 40 ? click_x - 40 : 0))"+40 "$menus" "$opened" null: 2>&1 || true)
[ "${changed%%.*}" -gt 500 ] || fail "the Window menu did not open: $changed pixels changed"
xdotool key --window "$window" Escape
sleep 0.5
# The Quit key asks first: Tab to "Yes, Quit" and Return end the program.
xdotool key --window "$window" ctrl+q
sleep 1
import -window root "$artifacts/operator-window-quit-key.png"
kill -0 "$fenk" 2>/dev/null || fail "the Quit key ended without asking"
xdotool key --window "$window" Tab
sleep 0.3
xdotool key --window "$window" Return
timeout 20 tail --pid="$fenk" -f /dev/null || fail "the Quit key's confirmation did not end the program"
wait "$fenk" || fail "exit status $? after the Quit key"

# Each hosted dialog opens as a window of its own, under the name the shell
# expects, and Escape in it closes it again.
start
for pair in "F6|Fenk Library" "F10|Fenk Profiles" "shift+F9|Fenk History" "shift+F10|Fenk Statistics" \
            "F12|Fenk Settings - General" "alt+backslash|Fenk Keyboard Shortcuts" "ctrl+slash|Fenk Help"; do
  key=${pair%%|*}
  expected=${pair#*|}
  # Real key presses, into the window that has the focus.
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  sleep 0.3
  xdotool key "$key"
  dialog=$(visible_window "^$expected\$") || {
    import -window root "$artifacts/dialog-missing.png"
    fail "no window named $expected after $key"
  }
  name=$(xprop -id "$dialog" WM_NAME)
  [[ "$name" == *"\"$expected\""* ]] || fail "window name $name after $key"
  sleep 0.7
  shot="$artifacts/dialog-${expected// /-}.png"
  import -window root "$shot"
  [ "$(identify -format '%k' "$shot")" -gt 36 ] || fail "a blank screen with $expected"
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
  sleep 0.3
  xdotool key Escape
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$expected\$" >/dev/null 2>&1 || break
    sleep 0.2
  done
  if xdotool search --onlyvisible --name "^$expected\$" >/dev/null 2>&1; then
    fail "Escape left $expected open"
  fi
done
quit_through_confirmation

# Full screen from the window manager stores "fullscreen"; leaving stores "maximized".
start
wmctrl -i -r "$window" -b add,fullscreen
sleep 1.5
grep -q '^windowOpenMode=fullscreen' "$store" || fail "fullscreen was not stored"
wmctrl -i -r "$window" -b remove,fullscreen
sleep 1.5
grep -q '^windowOpenMode=maximized' "$store" || fail "maximized was not stored"
kill "$fenk"; wait "$fenk" 2>/dev/null || true

# The stored mode "fullscreen": full screen, no title bar.
set_key windowOpenMode fullscreen
start
state=$(xprop -id "$window" _NET_WM_STATE)
[[ "$state" == *_NET_WM_STATE_FULLSCREEN* ]] || fail "state $state"
import -window root "$artifacts/operator-window-fullscreen.png"
quit_through_confirmation

# A 1024 x 768 screen: the window fits it, with the columns squeezed.
set_key windowOpenMode maximized
start_display 1024x768x24
start
geometry=$(xdotool getwindowgeometry --shell "$window")
width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
[ "$width" -gt 0 ] && [ "$width" -le 1024 ] && [ "$height" -gt 0 ] && [ "$height" -le 768 ] ||
  fail "window ${width}x${height} on a 1024x768 screen"
import -window root "$artifacts/operator-window-1024x768.png"
quit_through_confirmation
echo "PASS"
