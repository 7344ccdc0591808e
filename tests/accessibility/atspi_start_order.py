#!/usr/bin/python3
"""Starts the client again and again and counts the starts that show on the
accessibility bus, in the order a desktop has: the accessibility bus, its
registry and a screen reader's listener are up first, the client comes later
(and, once, the other way round: the client first, the bus after it).

  atspi_start_order.py CLIENT STARTS [REVERSED]

Runs inside a session bus and on an X display of its own (see
run-start-order.sh). The client is started with the environment it is given
and nothing that forces accessibility on: the bus launcher says that a screen
reader is on, as a desktop does when the user turned one on.

The machine is busy, as a desktop is while a session starts: during each
start one CPU runs a busy loop, and the bus launcher (which tells the client
the bus's address) runs on that CPU at the lowest priority, so that its
answers come late. A client that sets up its side of the bus before the
address came back then goes nowhere.

A start counts when, within the bound, the registry lists an application
named "Quorvel" with its window under it AND the listener, registered for
events as a screen reader is, heard an event of the client whose source
answers its role over the bus (once listed, Tab is pressed in its window
every 2 s until then: the first page may have shown before the listener
came up); the client is then stopped and the next start
begins. REVERSED (a number, 0 by default) is how many starts come before the
bus. Each start prints one line; the exit code is 1 when a start did not
show.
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


class BusyCpu:
    """One CPU of those this test may use, kept busy by a loop of its own
    while a start is judged, and the processes put on it at the lowest
    priority."""

    def __init__(self):
        self.cpu = max(os.sched_getaffinity(0))
        self.loop = subprocess.Popen(
            [sys.executable, "-c", "import os\nos.sched_setaffinity(0, {%d})\nwhile True:\n    pass\n" % self.cpu])
        self.loop.send_signal(signal.SIGSTOP)

    def slow_down(self, pid):
        """Every thread of PID on the busy CPU, at the lowest priority
        (its children, already made, keep theirs)."""
        for thread in os.listdir("/proc/%d/task" % pid):
            os.sched_setaffinity(int(thread), {self.cpu})
            os.setpriority(os.PRIO_PROCESS, int(thread), 19)

    def busy(self, on):
        self.loop.send_signal(signal.SIGCONT if on else signal.SIGSTOP)

    def close(self):
        self.loop.kill()
        self.loop.wait()


class Listener:
    """A screen reader's ear: registered with the registry for the events a
    screen reader follows; remembers the processes whose events came with a
    source that answers its role (an event from an object the client never
    put on the bus cannot be read)."""

    EVENTS = ("object:state-changed:focused", "object:state-changed:showing", "focus:", "window:")

    def __init__(self):
        # Imported once the bus is up: libatspi connects on import.
        import pyatspi
        self.pyatspi = pyatspi
        self.heard = {}
        pyatspi.Registry.registerEventListener(self.on_event, *self.EVENTS)

    def on_event(self, event):
        try:
            pid = event.source.get_process_id()
            if pid in self.heard:
                return
            role = event.source.getRoleName()
            self.heard[pid] = "%s on %s '%s'" % (event.type, role, event.source.name)
        except Exception:  # the source cannot be read: not heard
            pass

    def pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)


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


def start_bus(cpu):
    """The accessibility bus as a desktop starts it with a screen reader on,
    and its registry, before anything asks for them; the launcher then goes
    on the busy CPU."""
    # As in a Wayland session (Debian's default desktop), where the client
    # runs on the X screen through Xwayland: the launcher does not write the
    # bus's address on the X screen, and the client asks the session bus for
    # it. (Written there, the address is read at once and no start order
    # matters; the virtual screen keeps it only while some program holds the
    # screen open, so which starts had it depended on what ran before.)
    launcher = subprocess.Popen([LAUNCHER, "--launch-immediately", "--a11y=1", "--screen-reader=1"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=dict(os.environ, WAYLAND_DISPLAY="wayland-quorvel-none"))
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
    cpu.slow_down(launcher.pid)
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


def press_tab(pid):
    """Tab in the client's window, as a person moves on: the focus that
    moves is an event a listener hears whenever it came up."""
    windows = subprocess.run(["xdotool", "search", "--pid", str(pid), "--onlyvisible", "--name", "Quorvel"],
                             capture_output=True, text=True).stdout.split()
    for window in windows:
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "--clearmodifiers", "Tab"],
                       capture_output=True)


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
    listener = None
    cpu = BusyCpu()
    try:
        for number in range(1, reversed_starts + starts + 1):
            first = "client" if number <= reversed_starts else "bus"
            total += 1
            cpu.busy(True)
            started = time.monotonic()
            process = subprocess.Popen([client], stdout=open("client.%d.log" % number, "w"),
                                       stderr=subprocess.STDOUT)
            if bus is None and first == "client":
                # The client settles without a bus; the bus comes a little later.
                time.sleep(3)
            if bus is None:
                launcher, bus = start_bus(cpu)
                listener = Listener()
            listed = False
            pressed = 0.0
            while time.monotonic() - started < BOUND and process.poll() is None:
                listener.pump()
                if not listed:
                    try:
                        listed = client_on_bus(bus, process.pid)
                    except GLib.Error:
                        listed = False
                if listed and process.pid in listener.heard:
                    break
                if listed and time.monotonic() - pressed > 2:
                    # Nothing heard yet (the first page may have shown before
                    # the listener came): move the focus.
                    press_tab(process.pid)
                    pressed = time.monotonic()
                time.sleep(0.2)
            cpu.busy(False)
            took = time.monotonic() - started
            heard = listener.heard.get(process.pid)
            if listed and heard:
                shown += 1
                log("start %d (%s first): on the bus after %.1f s, heard %s" % (number, first, took, heard))
            else:
                state = "exited with %s" % process.returncode if process.poll() is not None else "running"
                log("start %d (%s first): NOT on the bus within %.0f s (listed by the registry: %s, heard: %s;"
                    " client %s)" % (number, first, BOUND, "yes" if listed else "no", heard or "nothing", state))
            stop(process)
    finally:
        cpu.close()
        if launcher is not None:
            stop(launcher)
    log("%d of %d starts on the bus" % (shown, total))
    return 0 if shown == total else 1


if __name__ == "__main__":
    sys.exit(main())
