#!/usr/bin/python3
"""Writes the large template workbooks the whole-process benchmark generates decks from.

Usage: /usr/bin/python3 bench/make_plans.py OUT.xlsx ROADMAPS ROWS [--own-dates | --years N]

The workbook has the example's layout (examples/make_example.py: its Config sheet and
its roadmap sheets, styled cell by cell as a user's template is): ROADMAPS roadmap sheets
of ROWS rows each over one year, in ten lanes under three parent lanes, with progress,
baselines, milestones, significant dates, colour tags, status letters, critical tasks,
and every row after the first ten depending on the row ten above it (FS, SS or FF).
The roadmaps are alike, so they share one date range; with --own-dates each starts a
month after the one before, so that no two span the same months. With --years N the
tasks are spread over N years instead of one (the long weekly ranges are measured so).
"""
import datetime as dt
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

_spec = importlib.util.spec_from_file_location("make_example", os.path.join(HERE, "..", "examples", "make_example.py"))
example = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(example)

LANES = 10
TAGS = ["Blue", "Green", "Amber", "Red", "Teal", "Purple", None]
FIRST_DAY = dt.date(2026, 1, 5)


def rows(count, first_day=FIRST_DAY, years=1):
    out = []
    for i in range(count):
        row = 3 + i  # the sheet's row number: dependencies name it
        start = first_day + dt.timedelta(days=(i * 3 * years) % (330 + 365 * (years - 1)))
        milestone = i % 5 == 0
        finish = start if milestone else start + dt.timedelta(days=20 + i % 17)
        lane = i % LANES
        r = example.task(f"Task {i + 1}", start.isoformat(), finish.isoformat(),
                         "" if i % 50 == 49 else f"Stream {lane // 4};Lane {lane}",
                         E=(i % 10) / 10.0, K="R" if i % 7 == 0 else "Y" if i % 3 == 0 else "G")
        if i % 50 == 49:
            r["I"] = "SD"
        elif milestone:
            r["I"] = "MS"
        if TAGS[i % len(TAGS)] and not milestone:
            r["J"] = TAGS[i % len(TAGS)]
        if i % 4 == 0:
            r["F"] = (start - dt.timedelta(days=5)).isoformat()
            r["G"] = (finish + dt.timedelta(days=7)).isoformat()
        if i >= LANES and i % 50 != 49 and (i - LANES) % 50 != 49:
            r["M"] = f"{row - LANES}{('FS', 'SS', 'FF')[i % 3]}"
        if i % 6 == 0:
            r["P"] = "Y"
        out.append(r)
    return out


def main():
    extra = sys.argv[4:]
    if len(sys.argv) < 4 or not (extra in ([], ["--own-dates"]) or (len(extra) == 2 and extra[0] == "--years"
                                                                     and extra[1].isdigit() and int(extra[1]) > 0)):
        sys.exit(__doc__)
    out, roadmaps, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    own_dates = extra == ["--own-dates"]
    years = int(extra[1]) if extra[:1] == ["--years"] else 1
    wb = example.Workbook()
    example.config_sheet(wb)
    plan = rows(count, years=years)
    for n in range(roadmaps):
        if own_dates:
            plan = rows(count, FIRST_DAY + dt.timedelta(days=31 * n))
        example.roadmap_sheet(wb, f"Roadmap {n + 1}", f"Programme {n + 1}", plan)
    wb.save(out)


if __name__ == "__main__":
    main()
