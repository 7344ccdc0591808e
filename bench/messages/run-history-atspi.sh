#!/usr/bin/env bash
# bench_history with a real screen reader's load: on a virtual screen and a
# session bus of their own, the accessibility bus and its registry started as
# a desktop starts them with a screen reader on (as tests/accessibility's
# roads do), a listener reading every event's source back over the bus, and
# bench_history in its "bus" mode (the platform's bridge, nothing read in
# process). Prints the bench's figures and what the listener heard.
#
#   bench/messages/run-history-atspi.sh BUILD_DIR [ROWS]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
rows="${2:-50000}"

if [ -z "${QUORVEL_HISTORY_INSIDE:-}" ]; then
  for tool in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/setup installs it)" >&2; exit 1; }
  done
  export QUORVEL_HISTORY_INSIDE=1
  exec xvfb-run -a -s '-screen 0 1600x1000x24' dbus-run-session -- "$0" "$@"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-history-atspi.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY

/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 --screen-reader=1 >"$scratch/bus.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 300); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true && break
  sleep 0.1
done
a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
dbus-send --bus="$a11y" --print-reply --reply-timeout=60000 --dest=org.a11y.atspi.Registry \
  /org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildren >/dev/null

/usr/bin/python3 "$here/history_listener.py" "$scratch/ready" >"$scratch/listener.log" 2>&1 &
listener=$!
for _ in $(seq 1 100); do
  [ -s "$scratch/ready" ] && break
  sleep 0.1
done
[ -s "$scratch/ready" ] || { echo "the listener did not start" >&2; cat "$scratch/listener.log" >&2; exit 1; }

[ -n "${QUORVEL_HISTORY_MONITOR:-}" ] && { dbus-monitor --address "$a11y" >"$QUORVEL_HISTORY_MONITOR" 2>&1 & pids+=($!); }
echo "load at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/messages/bench_history" "$rows" --screen-reader bus
status=$?
kill -TERM "$listener"
wait "$listener" 2>/dev/null
cat "$scratch/listener.log"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
