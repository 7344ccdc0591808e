#!/usr/bin/env bash
# Whether the client shows on the accessibility bus in the order a desktop
# starts things: the accessibility bus and its registry first, the client
# after them, STARTS times (and REVERSED starts the other way round first:
# the client, then the bus). On a virtual screen, on a session bus of its
# own, against the demo server; see atspi_start_order.py.
#
#   run-start-order.sh BUILD_DIR [STARTS] [REVERSED] [LOG_DIR]
#
# STARTS is 5 and REVERSED 1 by default. LOG_DIR (a temporary folder when not
# given) receives server.log and each start's client.N.log.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
starts="${2:-5}"
reversed="${3:-1}"
logs="${4:-}"

if [ -z "${QUORVEL_ROAD_INSIDE:-}" ]; then
  for tool in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/setup installs it)" >&2; exit 1; }
  done
  export QUORVEL_ROAD_INSIDE=1
  exec xvfb-run -a -s '-screen 0 1600x1000x24' dbus-run-session -- "$0" "$@"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-start-order.XXXXXX")
[ -n "$logs" ] || logs="$scratch/logs"
mkdir -p "$logs" "$scratch/home" "$scratch/config" "$scratch/tmp" "$scratch/runtime"
chmod 700 "$scratch/runtime"
logs="$(cd "$logs" && pwd)"
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" TMPDIR="$scratch/tmp" XDG_RUNTIME_DIR="$scratch/runtime"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
# Nothing forces the bridge on: the bus launcher says a screen reader is on.
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY
export QT_QPA_PLATFORM=xcb

"$build/tests/support/quorvel-testserver" --demo --port 0 >"$logs/server.log" 2>&1 &
server=$!
address=""
for _ in $(seq 1 300); do
  address=$(sed -n 's/^Listening on \([A-Za-z0-9.-]*:[0-9]*\) .*/\1/p' "$logs/server.log")
  [ -n "$address" ] && break
  sleep 0.1
done
[ -n "$address" ] || { echo "the demo server did not start" >&2; cat "$logs/server.log" >&2; exit 1; }
QT_LOGGING_RULES='*.debug=false;*.info=false' "$build/src/app/quorvel-demo-settings" "$address" >/dev/null

# The client from a folder of its own.
. "$here/private-app-folder.sh"
client="${QUORVEL_ROAD_CLIENT:-$(private_app_folder "$build" "$scratch/app")}" || exit 1
cd "$logs" && /usr/bin/python3 "$here/atspi_start_order.py" "$client" "$starts" "$reversed"
