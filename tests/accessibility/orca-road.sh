#!/usr/bin/env bash
# The demo's road with the screen reader Orca listening: run-atspi-road.sh
# with Orca (Debian's, through orca_launch.py) on the same accessibility bus,
# its speech through a speech-dispatcher of the run (dummy voice), and the
# accessibility bus recorded.
#
#   orca-road.sh BUILD_DIR [LOG_DIR]
#
# LOG_DIR (a new temporary folder when not given; it is kept) receives:
#   road.log             the road's steps and the typing delays
#   orca-speech.log      what Orca spoke, step by step
#   orca.log             Orca's debug log (line-buffered: complete even if Orca died)
#   a11y-bus.log         every message on the accessibility bus, with times
#   a11y-bus-profile.txt what the client was asked, how long it took, what it sent
#   client.log, server.log, bus.log, speechd/
#
# QUORVEL_ROAD_CLIENT=PATH runs another client (a release build's) against
# the test build's demo server; QUORVEL_ROAD_KEYS=atspi has the registry
# synthesise the keys instead of the X server; QUORVEL_ROAD_PAUSE (seconds,
# 3 by default) is the pause after each step for Orca to speak.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
logs="${2:-$(mktemp -d "${TMPDIR:-/tmp}/quorvel-orca-road.XXXXXX")}"
mkdir -p "$logs"
logs="$(cd "$logs" && pwd)"
command -v orca >/dev/null && command -v speech-dispatcher >/dev/null ||
  { echo "missing: orca, speech-dispatcher (scripts/setup installs them)" >&2; exit 1; }

QUORVEL_ROAD_ORCA=1 QUORVEL_ROAD_MONITOR=1 "$here/run-atspi-road.sh" "$build" "$logs" 2>&1 | tee "$logs/road.log"
status=${PIPESTATUS[0]}
/usr/bin/python3 "$here/orca_speech.py" "$logs/road.log" "$logs/orca.log" >"$logs/orca-speech.log"
/usr/bin/python3 "$here/a11y_bus_profile.py" "$logs/a11y-bus.log" >"$logs/a11y-bus-profile.txt"
echo "--- what Orca spoke ($logs/orca-speech.log)"
cat "$logs/orca-speech.log"
echo "--- the accessibility bus ($logs/a11y-bus-profile.txt)"
head -n 12 "$logs/a11y-bus-profile.txt"
grep -h "^key events" "$logs/a11y-bus-profile.txt"
exit "$status"
