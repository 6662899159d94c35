#!/usr/bin/env python3
"""Runs a command once as a child process and prints "<wall s> <cpu s> <peak KB>".

  bench/tools/run_timed.py COMMAND...

Wall time is taken around the child alone (not this script's start); CPU is the
child's user plus system time and the peak is its maximum resident set, both from
wait4's resource usage, so threads are counted. The command's output is discarded;
its error output is shown when it fails, and this script then fails too.
"""
import os
import subprocess
import sys
import tempfile
import time


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=errors)
        # wait4 returns the moment the child ends, with its resource usage (its own
        # and that of the children it waited for).
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            errors.seek(0)
            sys.stderr.write(errors.read().decode(errors="replace"))
            print(f"run_timed: {' '.join(sys.argv[1:])} failed with status {code}", file=sys.stderr)
            return 1
    print(f"{wall:.4f} {usage.ru_utime + usage.ru_stime:.4f} {usage.ru_maxrss}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
