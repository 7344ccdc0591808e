#!/usr/bin/python3
"""A screen reader's ear on the accessibility bus, for bench_history.

Listens to every object and focus event of the session's accessibility bus
and reads each event's source back over the bus (its name, role and state),
as a screen reader does, until SIGTERM; then prints how many events it heard
and read, and how long the reads took.

  history_listener.py READY_FILE
"""
import signal
import sys
import time

import pyatspi
from gi.repository import GLib

heard = 0
read = 0
failed = 0
read_seconds = 0.0
slowest = 0.0


def on_event(event):
    global heard, read, failed, read_seconds, slowest
    heard += 1
    started = time.monotonic()
    try:
        source = event.source
        if source is not None:
            source.name
            source.getRole()
            source.getState()
            read += 1
    except Exception:
        failed += 1
    took = time.monotonic() - started
    read_seconds += took
    slowest = max(slowest, took)


def stop():
    print(f"listener: {heard} events heard, {read} sources read back over the bus, {failed} failed; "
          f"reads {read_seconds:.2f} s in all, slowest {slowest * 1000:.1f} ms", flush=True)
    pyatspi.Registry.stop()
    return False


EVENTS = ("object:state-changed", "object:children-changed", "object:property-change",
          "object:text-changed", "object:active-descendant-changed", "object:visible-data-changed",
          "object:selection-changed", "focus:", "window:")
pyatspi.Registry.registerEventListener(on_event, *EVENTS)
GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, stop)
with open(sys.argv[1], "w") as ready:
    ready.write("listening\n")
pyatspi.Registry.start()
