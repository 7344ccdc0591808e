#!/usr/bin/python3
"""What Orca spoke at each step of a road run: the "SPEECH OUTPUT" lines of
Orca's debug log put under the step (of the road's output) during which they
were spoken.

  orca_speech.py ROAD_OUTPUT ORCA_LOG
"""

import re
import sys

STEP = re.compile(r"^step (\d+): (.*) (ok|FAILED.*) \[([0-9:.]+)(?: ([0-9:.]+))?\]$")
SPEECH = re.compile(r"^([0-9:.]+) - SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?: ?\{.*\})?$")


def seconds(stamp):
    hours, minutes, rest = stamp.split(":")
    return int(hours) * 3600 + int(minutes) * 60 + float(rest)


def main():
    steps = []
    with open(sys.argv[1], errors="replace") as road:
        for line in road:
            match = STEP.match(line.rstrip("\n"))
            if match:
                number, title, outcome, started, ended = match.groups()
                steps.append((seconds(started), seconds(ended) if ended else None,
                              "step %s: %s%s" % (number, title, "" if outcome == "ok" else " (failed)")))
    spoken = []
    with open(sys.argv[2], errors="replace") as orca:
        for line in orca:
            match = SPEECH.match(line.rstrip("\n"))
            if match:
                spoken.append((seconds(match.group(1)), match.group(1), match.group(2).rstrip()))
    heading = None
    for when, stamp, text in spoken:
        title = "before the road"
        for started, ended, name in steps:
            if when >= started:
                title = name
        if title != heading:
            print(title)
            heading = title
        print("  %s  %s" % (stamp, text))


if __name__ == "__main__":
    main()
