#!/usr/bin/python3
"""Starts the client again and again and counts the starts that show on the
accessibility bus, in the order a desktop has: the accessibility bus and its
registry are up first, the client comes later (and, once, the other way
round: the client first, the bus after it).

  atspi_start_order.py CLIENT STARTS [REVERSED]

Runs inside a session bus and on an X display of its own (see
run-start-order.sh). The client is started with the environment it is given
and nothing that forces accessibility on: the bus launcher says that a screen
reader is on, as a desktop does when the user turned one on. A start counts
when the registry lists an application named "Quorvel" with its window under
it within the bound; the client is then stopped and the next start begins.
REVERSED (a number, 0 by default) is how many starts come before the bus.
Each start prints one line; the exit code is 1 when a start did not show.
"""

import os
import signal
import subprocess
import sys
import time

from gi.repository import Gio, GLib

# Seconds a start may take to show on the bus: a sanitizer build on a busy
# machine shows within a few seconds; a start that does not show in this time
# never does (the bridge gives up at once).
BOUND = 60.0
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY = "org.a11y.atspi.Registry"
ROOT = "/org/a11y/atspi/accessible/root"
ACCESSIBLE = "org.a11y.atspi.Accessible"


def log(line):
    print(line, flush=True)


def session_call(name, path, interface, method, args=None, signature=None, timeout=5000):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return bus.call_sync(name, path, interface, method, args, signature, Gio.DBusCallFlags.NONE, timeout, None)


def launcher_is_up():
    try:
        reply = session_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)))
        return reply.unpack()[0]
    except GLib.Error:
        return False


def start_bus():
    """The accessibility bus as a desktop starts it with a screen reader on,
    and its registry, before anything asks for them."""
    launcher = subprocess.Popen([LAUNCHER, "--launch-immediately", "--a11y=1", "--screen-reader=1"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + BOUND
    while not launcher_is_up():
        if time.monotonic() > deadline:
            raise SystemExit("the accessibility bus launcher did not start")
        time.sleep(0.05)
    address = session_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress").unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    # The registry is started by its first caller; here, before the client.
    bus.call_sync(REGISTRY, ROOT, ACCESSIBLE, "GetChildren", None, None, Gio.DBusCallFlags.NONE, 30000, None)
    return launcher, bus


def property_of(bus, name, path, prop):
    reply = bus.call_sync(name, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (ACCESSIBLE, prop)), None, Gio.DBusCallFlags.NONE, 2000, None)
    return reply.unpack()[0]


def client_on_bus(bus, pid):
    """Whether the registry lists the client (by its process id) with its
    window under it."""
    children = bus.call_sync(REGISTRY, ROOT, ACCESSIBLE, "GetChildren", None, None,
                             Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    for name, path in children:
        try:
            owner_pid = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), None,
                                      Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]
            if owner_pid != pid:
                continue
            if property_of(bus, name, path, "Name") == "Quorvel" and property_of(bus, name, path, "ChildCount") > 0:
                return True
        except GLib.Error:
            continue
    return False


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def main():
    client, starts = sys.argv[1], int(sys.argv[2])
    reversed_starts = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    shown = 0
    total = 0
    launcher = None
    bus = None
    try:
        for number in range(1, reversed_starts + starts + 1):
            first = "client" if number <= reversed_starts else "bus"
            total += 1
            started = time.monotonic()
            process = subprocess.Popen([client], stdout=open("client.%d.log" % number, "w"),
                                       stderr=subprocess.STDOUT)
            if bus is None and first == "client":
                # The client settles without a bus; the bus comes a little later.
                time.sleep(3)
            if bus is None:
                launcher, bus = start_bus()
            on_bus = False
            while time.monotonic() - started < BOUND and process.poll() is None:
                try:
                    on_bus = client_on_bus(bus, process.pid)
                except GLib.Error:
                    on_bus = False
                if on_bus:
                    break
                time.sleep(0.2)
            took = time.monotonic() - started
            if on_bus:
                shown += 1
                log("start %d (%s first): on the bus after %.1f s" % (number, first, took))
            else:
                state = "exited with %s" % process.returncode if process.poll() is not None else "running"
                log("start %d (%s first): NOT on the bus within %.0f s (client %s)" % (number, first, BOUND, state))
            stop(process)
    finally:
        if launcher is not None:
            stop(launcher)
    log("%d of %d starts on the bus" % (shown, total))
    return 0 if shown == total else 1


if __name__ == "__main__":
    sys.exit(main())
