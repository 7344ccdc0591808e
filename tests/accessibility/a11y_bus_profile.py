#!/usr/bin/python3
"""Sums up a `dbus-monitor --profile` log of the accessibility bus for one
application: what it was asked and how long its answers took, what events it
sent, and how long the registry held each of its key events.

  a11y_bus_profile.py LOG [BUS_NAME]

The application is the one with the unique bus name BUS_NAME (":1.5"), else
the one that sent the most accessibility events. Times are in milliseconds.
"""

import collections
import subprocess
import sys


def read(path):
    rows = []
    with open(path, errors="replace") as log:
        for line in log:
            if line.startswith("#"):
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) >= 6:
                rows.append(parts)
    return rows


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


def main():
    rows = read(sys.argv[1])
    signals = collections.Counter()
    senders = collections.Counter()
    for row in rows:
        # Events of accessible objects come from applications only.
        if row[0] == "sig" and row[6].startswith("org.a11y.atspi.Event."):
            senders[row[3]] += 1
    if not senders:
        print("no events in the log")
        return
    app = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2].startswith(":") else senders.most_common(1)[0][0]

    calls = {}  # (caller, serial) -> (time, member, interface)
    answered = collections.defaultdict(list)  # member -> [ms]
    askers = collections.defaultdict(list)  # caller -> [ms]
    keys = []  # ms the registry took to answer the application's key events
    key_errors = 0
    first = last = None
    for row in rows:
        kind, stamp, serial, sender, destination = row[0], float(row[1]), row[2], row[3], row[4]
        if kind == "mc":
            interface, member = row[6], row[7]
            if destination == app or sender == app:
                calls[(sender, serial)] = (stamp, interface, member)
        elif kind in ("mr", "err"):
            reply_to = row[5]
            call = calls.pop((destination, reply_to), None)
            if call is None:
                continue
            started, interface, member = call
            took = (stamp - started) * 1000
            if sender == app:
                answered["%s.%s" % (interface.split(".")[-1], member)].append(took)
                askers[destination].append(took)
                first = started if first is None else first
                last = stamp
            elif member == "NotifyListenersSync":
                keys.append(took)
                if kind == "err":
                    key_errors += 1
        elif kind == "sig" and sender == app:
            signals["%s:%s" % (row[6].split(".")[-1], row[7])] += 1

    print("application %s" % app)
    total = sum(sum(times) for times in answered.values())
    count = sum(len(times) for times in answered.values())
    print("questions answered: %d, %.0f ms in all" % (count, total))
    for member, times in sorted(answered.items(), key=lambda item: -sum(item[1]))[:25]:
        print("  %-40s %6d  total %8.1f  median %6.2f  p99 %7.2f  longest %7.2f" % (
            member, len(times), sum(times), percentile(times, 0.5), percentile(times, 0.99), max(times)))
    for caller, times in sorted(askers.items(), key=lambda item: -len(item[1]))[:5]:
        print("  asked by %-10s %6d questions, %8.1f ms" % (caller, len(times), sum(times)))
    print("events sent: %d" % sum(signals.values()))
    for member, number in signals.most_common(15):
        print("  %-40s %6d" % (member, number))
    if keys:
        print("key events held by the registry: %d (no answer: %d), median %.1f ms, p90 %.1f ms, longest %.1f ms"
              % (len(keys), key_errors, percentile(keys, 0.5), percentile(keys, 0.9), max(keys)))


if __name__ == "__main__":
    main()
