#!/usr/bin/env bash
# The real program under Xvfb with openbox, on its own home, settings and
# data root: an unfinished update repair shows the notice, whose Return key
# ends the run with status 2; then a normal start, whose status strip draws
# apart from the canvas.
# Usage: update_repair_x11_test.sh <FenkQtQuick> <artifact folder>
set -euo pipefail
program=$1
artifacts=$2
for tool in Xvfb openbox xdotool xprop import identify convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
mkdir -p "$artifacts"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>"$work/xvfb.log")
pids+=($!)
read -r -t 20 display <&3 || fail "Xvfb reported no display"
export DISPLAY=":$display"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

mkdir -p "$work/home" "$work/config" "$work/data" "$work/runtime" "$work/smoke"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" FENK_UI_SMOKE_DATA_ROOT="$work/smoke" QT_QPA_PLATFORM=xcb
export FENK_PORTABLE_SETTINGS_PATH="$work/portable/fenk.json"
unset FENK_UPDATE_REPAIR_SMOKE_PATH
if [ -n "${ASAN_OPTIONS:-}" ]; then
  printf 'leak:libdbus-1.so\nleak:libGLX_mesa.so\n' >"$work/lsan.supp"
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
  export QT_QUICK_BACKEND=software
fi

visible_window() {
  local found
  for _ in $(seq 150); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.2
  done
  return 1
}

# The notice instead of the show.
message="An update repair was interrupted. Complete the repair before opening the show. Your previous and current recovery snapshots remain saved."
printf '{"schemaVersion": 1, "state": "restoring"}' >"$work/smoke/update-data-repair.json"
"$program" >"$work/out.log" 2>"$work/err.log" &
fenk=$!
pids+=($fenk)
window=$(visible_window '^Fenk — Update Repair$') || fail "no notice: $(cat "$work/err.log")"
name=$(xprop -id "$window" WM_NAME)
[[ "$name" == *'"Fenk — Update Repair"'* ]] || fail "window name $name"
grep -qxF "$message" "$work/err.log" || fail "the message is not on standard error: $(cat "$work/err.log")"
sleep 1
picture="$artifacts/update-repair-notice.png"
import -window "$window" "$picture"
colours=$(identify -format '%k' "$picture")
[ "$colours" -gt 8 ] || fail "a blank notice: $colours colours"
# Return without a click first: the Close button has the focus from the start.
xdotool key Return
status=0
timeout 20 tail --pid="$fenk" -f /dev/null || fail "Return did not end the program"
wait "$fenk" || status=$?
[ "$status" -eq 2 ] || fail "exit status $status"

# A normal start: the status strip's band is not the canvas.
rm "$work/smoke/update-data-repair.json"
store="$work/config/Ostrand Digital/Fenk Karaoke.conf"
mkdir -p "$(dirname "$store")"
printf '[application]\nshowProfileChooserAtStartup=false\n' >"$store"
"$program" >"$work/out.log" 2>"$work/err.log" &
fenk=$!
pids+=($fenk)
window=$(visible_window '^Fenk - ') || fail "no window: $(cat "$work/err.log")"
sleep 3
picture="$artifacts/operator-window-status-strip.png"
import -window root "$picture"
canvas=$(convert "$picture" -format '%[pixel:p{4,600}]' info:)
strip=$(convert "$picture" -format '%[pixel:p{1200,1051}]' info:)
[ "$strip" != "$canvas" ] || fail "the status strip is the canvas colour ($strip)"
kill "$fenk"; wait "$fenk" 2>/dev/null || true
echo "PASS"
