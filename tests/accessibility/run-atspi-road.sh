#!/usr/bin/env bash
# The AT-SPI road of the demo: the demo server and a client on a virtual
# screen, on a session bus of their own with the accessibility bus, walked by
# atspi_road.py with AT-SPI queries, actions and key events only.
#
#   run-atspi-road.sh BUILD_DIR [LOG_DIR]
#
# BUILD_DIR holds src/app/quorvel, src/app/quorvel-demo-settings and
# tests/support/quorvel-testserver. LOG_DIR (a temporary folder when not
# given) receives server.log, client.log and bus.log.
#
# The accessibility bus and its registry are up before the client, as on a
# desktop; QUORVEL_ROAD_ORDER=client-first starts the client first and the
# bus after it (as when a screen reader is turned on later). Nothing forces
# the client's bridge on: the bus launcher says a screen reader is on.
#
# With QUORVEL_ROAD_ORCA=1 the screen reader Orca runs beside the client on
# the same bus, its speech going to its debug log (LOG_DIR/orca.log, the
# "SPEECH OUTPUT" lines): what it said on the road.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
logs="${2:-}"

if [ -z "${QUORVEL_ROAD_INSIDE:-}" ]; then
  for tool in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/setup installs it)" >&2; exit 1; }
  done
  /usr/bin/python3 -c 'import pyatspi' || { echo "missing: python3-pyatspi (scripts/setup installs it)" >&2; exit 1; }
  export QUORVEL_ROAD_INSIDE=1
  exec xvfb-run -a -s '-screen 0 1600x1000x24' dbus-run-session -- "$0" "$@"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-atspi-road.XXXXXX")
[ -n "$logs" ] || logs="$scratch/logs"
mkdir -p "$logs" "$scratch/home" "$scratch/config" "$scratch/tmp" "$scratch/runtime"
chmod 700 "$scratch/runtime"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  # Bounded: a process that ignores the request (Orca stuck in a call to
  # the client that is gone) is killed after 10 s rather than waited for.
  for _ in $(seq 1 100); do
    alive=""
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ -z "$alive" ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" TMPDIR="$scratch/tmp" XDG_RUNTIME_DIR="$scratch/runtime"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

"$build/tests/support/quorvel-testserver" --demo --port 0 >"$logs/server.log" 2>&1 &
pids+=($!)
address=""
for _ in $(seq 1 300); do
  address=$(sed -n 's/^Listening on \([A-Za-z0-9.-]*:[0-9]*\) .*/\1/p' "$logs/server.log")
  [ -n "$address" ] && break
  sleep 0.1
done
[ -n "$address" ] || { echo "the demo server did not start" >&2; cat "$logs/server.log" >&2; exit 1; }
QT_LOGGING_RULES='*.debug=false;*.info=false' "$build/src/app/quorvel-demo-settings" "$address" >/dev/null

unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY
export QUORVEL_ROAD_SERVER_PID="${pids[0]}" QUORVEL_ROAD_SERVER_ADDRESS="$address"

# The accessibility bus as a desktop starts it with a screen reader on, and
# its registry (started by its first caller).
start_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 --screen-reader=1 >"$logs/bus.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 300); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  local a11y
  a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
  dbus-send --bus="$a11y" --print-reply --reply-timeout=60000 --dest=org.a11y.atspi.Registry \
    /org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildren >/dev/null
}

# Every message on the accessibility bus, with its time: what the client is
# asked and how long its answers take (LOG_DIR/a11y-bus.log).
start_monitor() {
  local a11y
  a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
  dbus-monitor --address "$a11y" --profile >"$logs/a11y-bus.log" 2>&1 &
  pids+=($!)
}

orca_pid=""
start_orca() {
  # Orca's voice: a speech-dispatcher of this run (its dummy output, sound to
  # libao's null driver), up before Orca so that Orca does not start one
  # itself (that start can outlast Orca's 10 s hang guard, which then kills
  # Orca) and stopped with the run.
  speechd="$scratch/speechd"
  mkdir -p "$speechd" "$logs/speechd"
  printf 'default_driver=null\n' >"$HOME/.libao"
  printf '%s\n' 'AddModule "dummy" "sd_dummy" ""' 'DefaultModule dummy' 'AudioOutputMethod "libao"' \
    >"$speechd/speechd.conf"
  speech-dispatcher --run-single --timeout 0 --config-dir "$speechd" --communication-method unix_socket \
    --socket-path "$speechd/speechd.sock" --log-dir "$logs/speechd" --log-level 4 >"$logs/speechd/stdout.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    [ -S "$speechd/speechd.sock" ] && break
    sleep 0.1
  done
  export SPEECHD_ADDRESS="unix_socket:$speechd/speechd.sock"
  # Orca as a user starts it, with speech on and its defaults otherwise
  # (typed keys echoed); its debug log has what it said ("SPEECH OUTPUT").
  mkdir -p "$HOME/.local/share/orca"
  cp "$here/orca-user-settings.conf" "$HOME/.local/share/orca/user-settings.conf"
  GSETTINGS_BACKEND=memory /usr/bin/python3 "$here/orca_launch.py" "$logs/orca.log" >"$logs/orca-stdout.log" 2>&1 &
  orca_pid=$!
  pids+=($orca_pid)
  for _ in $(seq 1 600); do
    grep -q "SPEECH OUTPUT: 'Screen reader on" "$logs/orca.log" 2>/dev/null && break
    kill -0 "$orca_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "SPEECH OUTPUT: 'Screen reader on" "$logs/orca.log" 2>/dev/null || {
    echo "Orca did not start" >&2; tail -n 30 "$logs/orca.log" "$logs/orca-stdout.log" >&2; exit 1; }
  # The road waits for Orca to have spoken after each key that moves focus
  # (as its user listens before the next key), and pauses after each step.
  export QUORVEL_ROAD_LISTEN="$logs/orca.log" QUORVEL_ROAD_PAUSE="${QUORVEL_ROAD_PAUSE:-3}"
}

# Everything of the desktop that comes before the client: the bus, what
# records it and the screen reader (in the other order, after it).
start_desktop() {
  start_bus
  [ -n "${QUORVEL_ROAD_MONITOR:-}" ] && start_monitor
  [ -n "${QUORVEL_ROAD_ORCA:-}" ] && start_orca
  return 0
}

[ "${QUORVEL_ROAD_ORDER:-bus-first}" = client-first ] || start_desktop

# The client on the virtual screen, from a folder of its own.
. "$here/private-app-folder.sh"
client="${QUORVEL_ROAD_CLIENT:-$(private_app_folder "$build" "$scratch/app")}" || exit 1
QT_QPA_PLATFORM=xcb "$client" >"$logs/client.log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 1 600); do
  window=$(xdotool search --onlyvisible --name 'Quorvel' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the client showed no window" >&2; tail -n 40 "$logs/client.log" >&2; exit 1; }
# There is no window manager on the virtual screen: the keyboard goes to the
# client's window as a desktop would send it there.
xdotool windowfocus --sync "$window"

[ "${QUORVEL_ROAD_ORDER:-bus-first}" = client-first ] && start_desktop

/usr/bin/python3 "$here/atspi_road.py" alice alice-demo "Борис" "Reply from the road"
status=$?
if [ -n "$orca_pid" ]; then
  # Orca stops as on a desktop ("Screen reader off"), its log complete.
  kill -TERM "$orca_pid" 2>/dev/null
  for _ in $(seq 1 150); do
    kill -0 "$orca_pid" 2>/dev/null || break
    sleep 0.1
  done
fi
if [ "$status" -ne 0 ]; then
  echo "--- client.log (last 40 lines)"; tail -n 40 "$logs/client.log"
fi
exit "$status"
