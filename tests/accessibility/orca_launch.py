#!/usr/bin/python3
"""Starts the screen reader Orca (Debian's /usr/bin/orca, unchanged) for a
road run, with three differences from `orca --debug-file=LOG`:

- its debug log is written line by line: Orca opens it with the default
  8 KiB buffer, so a log read while Orca runs (or left by an Orca that was
  killed) stops somewhere after the start and the last lines are lost;
- it does not look for, nor kill, other Orca processes of the same user
  (`--replace` sends SIGKILL to every process named "orca" of the user, and
  without it Orca refuses to start while one runs): on a machine where
  several runs share one user, each run's Orca is its own;
- it is named "orca-road" for the same reason: another run's `--replace`
  does not find it.

  orca_launch.py LOG [ORCA OPTIONS...]
"""

import builtins
import ctypes
import runpy
import sys

log = sys.argv[1]
sys.argv = ["orca", "--debug-file=" + log] + sys.argv[2:]

# The script's own functions, without running its main.
orca_main = runpy.run_path("/usr/bin/orca", run_name="orca_road")["main"]
script = orca_main.__globals__


def line_buffered_open(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        kwargs.setdefault("buffering", 1)
    return builtins.open(file, mode, *args, **kwargs)


def set_process_name(_name):
    ctypes.CDLL("libc.so.6").prctl(15, b"orca-road", 0, 0, 0)
    return True


script["open"] = line_buffered_open
script["setProcessName"] = set_process_name
script["otherOrcas"] = lambda: []
sys.exit(orca_main())
