#!/usr/bin/env bash
# The real program under Xvfb with openbox, on its own home, settings and
# data root: an unfinished update repair shows the notice, whose Return key
# ends the run with status 2; then a normal start, whose status strip draws
# apart from the canvas.
# Usage: update_repair_x11_test.sh <FenkQtQuick> <artifact folder>
set -euo pipefail
program=$1
. "$(dirname "$0")/x11_session.sh" "$2" import identify convert
start_display 1920x1080x24
unset FENK_UPDATE_REPAIR_SMOKE_PATH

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
