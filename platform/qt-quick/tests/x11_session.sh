# Sourced by the tests that drive the real program under Xvfb: the tools
# check, a throw-away work folder cleaned up on exit, the display, a home
# and XDG folders of the run's own, the sanitizer settings X needs, and the
# wait for a window.
# Usage: . x11_session.sh <artifact folder> <tool>...
artifacts=$1
shift
for tool in Xvfb openbox xdotool xprop xwininfo import "$@"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
mkdir -p "$artifacts"
work=$(mktemp -d)
pids=()
# The folder goes once the processes are gone: one that writes into it while
# it ends could make the removal, and so a passed run, fail.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  rm -rf "$work"
}
trap cleanup EXIT
# A failure leaves what was on the screen, the windows and their map states,
# and the end of the program's standard error, so a run that fails once on a
# loaded machine can still be read afterwards.
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "$artifacts/failure.png" 2>/dev/null && echo "screen: $artifacts/failure.png" >&2
    for id in $(xdotool search --name . 2>/dev/null); do
      echo "window $id \"$(xdotool getwindowname "$id" 2>/dev/null)\" $(xwininfo -id "$id" 2>/dev/null | grep -o 'Is[A-Za-z]*$')" >&2
    done
  fi
  if [ -s "$work/err.log" ]; then
    echo "--- the end of the program's standard error" >&2
    tail -n 40 "$work/err.log" >&2
  fi
  exit 1
}

# An X server of the given size with openbox on it becomes the display.
start_display() {
  exec 3< <(Xvfb -displayfd 1 -screen 0 "$1" -nolisten tcp 2>"$work/xvfb.log")
  pids+=($!)
  local display
  read -r -t 20 display <&3 || fail "Xvfb reported no display"
  export DISPLAY=":$display"
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
}

mkdir -p "$work/home" "$work/config" "$work/data" "$work/runtime" "$work/smoke"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" FENK_UI_SMOKE_DATA_ROOT="$work/smoke" QT_QPA_PLATFORM=xcb
# The portable settings document is merged over the store at start; each
# run starts without one.
export FENK_PORTABLE_SETTINGS_PATH="$work/portable/fenk.json"
# Under AddressSanitizer: the X keyboard library's names end at their length,
# not at a NUL; D-Bus and Mesa's GLX keep buffers past the leak check; Mesa's
# GL driver is unloaded before it, so the scenes draw in software.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  printf 'leak:libdbus-1.so\nleak:libGLX_mesa.so\n' >"$work/lsan.supp"
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
  export QT_QUICK_BACKEND=software
fi

# The first shown window whose name matches, within 30 s.
visible_window() {
  local found
  for _ in $(seq 150); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.2
  done
  return 1
}
