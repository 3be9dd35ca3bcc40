#!/bin/sh
# Runs a test program against a PulseAudio server of its own: a private
# runtime folder, one null sink as the default output, recorded by the test
# from the sink's monitor. CI runs as root, where PulseAudio still starts in
# per-user mode when it is told the runtime folder and home explicitly.
set -eu

runtime=$(mktemp -d "${TMPDIR:-/tmp}/fenk-pulse.XXXXXX")
export XDG_RUNTIME_DIR="$runtime"
export HOME="$runtime"
export PULSE_RUNTIME_PATH="$runtime/pulse"

# The server still writes into its folder while it ends, so the folder is
# removed only once the server is gone: removing it sooner can fail on a file
# written meanwhile and fail a run whose tests all passed.
cleanup() {
  if [ -f "$runtime/pulse/pid" ]; then
    pid=$(cat "$runtime/pulse/pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || { pid=""; break; }
      sleep 0.1
    done
    [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT INT TERM

pulseaudio --daemonize --exit-idle-time=-1 -n --load=module-native-protocol-unix \
  --log-target="file:$runtime/pulse.log"
for _ in 1 2 3 4 5 6 7 8 9 10; do
  pactl info >/dev/null 2>&1 && break
  sleep 0.2
done
pactl load-module module-null-sink sink_name=fenk_null \
  sink_properties=device.description=FenkNull >/dev/null
pactl set-default-sink fenk_null
export FENK_NULL_SINK=fenk_null

"$@"
