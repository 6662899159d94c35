#!/usr/bin/python3
"""Writes examples/roadmap_example.xlsx, a template workbook with several roadmaps.

It shows what a template can hold: lanes and child lanes (Parent;Child), tasks,
milestones and significant dates, baselines, progress, dependencies of each kind,
status letters, critical tasks, colour tags, holidays and a status date.

Run with Debian's python3 (python3-openpyxl): /usr/bin/python3 examples/make_example.py
"""
import datetime as dt
import os

from openpyxl import Workbook
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.worksheet.datavalidation import DataValidation

HERE = os.path.dirname(os.path.abspath(__file__))

HEADERS = [("A", "Task Name", 30), ("B", "Duration", 12), ("C", "Start", 12), ("D", "Finish", 12),
           ("E", "% Complete", 10), ("F", "BL Start", 12), ("G", "BL Finish", 12), ("H", "Swimlane", 25),
           ("I", "Flag", 8), ("J", "Color", 12), ("K", "Status", 8), ("L", "Notes", 30),
           ("M", "Dependencies", 15), ("N", "Group Row", 10), ("O", "On Track", 8), ("P", "Critical", 8),
           ("Q", "UID", 10)]

COLOR_TABLE = [("Amber", "FFB74D", "EF6C00"), ("Green", "81C784", "388E3C"), ("Red", "F28B82", "C0392B"),
               ("Purple", "B39DDB", "6A1B9A"), ("Gray", "AFAFAF", "7D7D7D"), ("Teal", "409A9C", None),
               ("Gold", "CC9900", None), ("Emerald", "00A86B", None), ("Blue", "64AFD2", None),
               ("Coral", "FF7F50", None), ("Lavender", "9999FF", None), ("Sage", "7FA190", None),
               ("Slate", "6B8FA8", None), ("Orange Haze", "D4844A", None), ("Purple Haze", "A38AB4", None),
               ("Yellow Haze", "D4A86A", None), ("Red Haze", "E97C6C", None)]

THIN = Side(style="thin", color="CCCCCC")
BORDER = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
BODY = Font(name="Calibri", size=11)
DATE_FMT = "YYYY-MM-DD"


def solid(rgb):
    return PatternFill(fill_type="solid", fgColor="FF" + rgb)


def d(text):
    return dt.datetime.strptime(text, "%Y-%m-%d")


def config_sheet(wb):
    ws = wb.active
    ws.title = "Config"
    settings = {1: ("As-Of Date", d("2026-05-15")), 3: ("Stoplights", "Yes"), 5: ("Date Override", "No"),
                8: ("Override Start", None), 9: ("Override End", None), 11: ("Status Glow", "Yes"),
                13: ("Parent/Child Swimlanes", "Yes"), 15: ("Show Roadmap Title", "Yes"),
                17: ("Show Baseline", "Yes"), 19: ("Show Dates", "No"), 21: ("Label Font Size", 9),
                23: ("Bar Height", 10), 25: ("Label Font Color", "White"), 27: ("Enable Dependencies", "Yes"),
                29: ("Baseline Overlap %", 50), 31: ("Enable Critical Path", "Yes"),
                33: ("Active Selection Template", "No")}
    for row, (label, value) in settings.items():
        a = ws.cell(row=row, column=1, value=label)
        a.font = Font(name="Calibri", size=11, bold=True, color="FFFFFF")
        a.fill = solid("156082")
        a.alignment = Alignment(vertical="center")
        b = ws.cell(row=row, column=2, value=value)
        b.font = BODY
        b.fill = solid("FFFFFF")
        side = Side(style="thin", color="156082")
        b.border = Border(left=side, right=side, top=side, bottom=side)
        b.alignment = Alignment(horizontal="center", vertical="center")
        if isinstance(value, dt.datetime):
            b.number_format = DATE_FMT
    yes_no = DataValidation(type="list", formula1='"Yes,No"', allow_blank=True)
    for cell in ("B3", "B5", "B11", "B13", "B15", "B17", "B19", "B27", "B31", "B33"):
        yes_no.add(cell)
    black_white = DataValidation(type="list", formula1='"Black,White"', allow_blank=True)
    black_white.add("B25")
    ws.add_data_validation(yes_no)
    ws.add_data_validation(black_white)
    ws.column_dimensions["A"].width = 24
    ws.column_dimensions["B"].width = 16

    for i, holiday in enumerate(["2026-01-01", "2026-04-03", "2026-04-06", "2026-05-25", "2026-12-25"]):
        cell = ws.cell(row=2 + i, column=4, value=d(holiday))
        cell.number_format = DATE_FMT

    for col, text in (("G", "Color Tag"), ("I", "Primary"), ("J", "Secondary")):
        cell = ws[col + "1"]
        cell.value = text
        cell.font = Font(name="Calibri", size=11, bold=True, color="FFFFFF")
        cell.fill = solid("104862")
        cell.alignment = Alignment(horizontal="center", vertical="center")
    for i, (tag, primary, secondary) in enumerate(COLOR_TABLE):
        row = 2 + i
        ws.cell(row=row, column=7, value=tag).font = BODY
        ws.cell(row=row, column=9).fill = solid(primary)
        if secondary:
            ws.cell(row=row, column=10).fill = solid(secondary)
    for col, width in (("G", 14), ("H", 3), ("I", 16), ("J", 16)):
        ws.column_dimensions[col].width = width


def roadmap_sheet(wb, tab, title, rows):
    """rows: dicts with the column letters as keys; dates as YYYY-MM-DD texts. A title of
    None leaves the title row out, as older templates do: the data then begins in row 2."""
    ws = wb.create_sheet(tab)
    for letter, header, width in HEADERS:
        cell = ws[letter + "1"]
        cell.value = header
        cell.font = Font(name="Calibri", size=11, bold=True, color="FFFFFF")
        cell.fill = solid("1A6080")
        cell.alignment = Alignment(horizontal="center", vertical="center")
        cell.border = BORDER
        ws.column_dimensions[letter].width = width
    ws.row_dimensions[1].height = 18
    first = 2
    if title is not None:
        ws["A2"] = title
        ws["H2"] = "Roadmap Title"
        for letter, _, _ in HEADERS:
            ws[letter + "2"].font = BODY
            ws[letter + "2"].fill = solid("FFFFFF")
            ws[letter + "2"].border = BORDER
        first = 3
    for i, r in enumerate(rows):
        row = first + i
        inactive = r["A"].startswith("_INACTIVE_")
        for letter, _, _ in HEADERS:
            value = r.get(letter)
            if letter in "CDFG" and value:
                value = d(value)
            cell = ws[letter + str(row)]
            cell.value = value
            cell.font = BODY
            cell.border = BORDER
            cell.alignment = Alignment(vertical="center")
            cell.fill = solid("FFEB9C" if inactive else "FFFFFF")
            if letter in "CDFG":
                cell.number_format = DATE_FMT
        ws["Q" + str(row)] = str(100 + row)
    ws.freeze_panes = "A" + str(first)


def task(name, start, finish, lane, **more):
    row = {"A": name, "C": start, "D": finish, "H": lane}
    row.update(more)
    return row


def platform_rows():
    # Row numbers on the sheet begin at 3; dependencies name them.
    return [
        task("Kick-off", "2026-01-12", "2026-01-12", "", I="SD"),                                   # 3
        task("Architecture review", "2026-01-12", "2026-02-13", "Core;Backend", E=1.0, J="Blue",
             F="2026-01-05", G="2026-02-06", K="G", L="Signed off by the design board."),        # 4
        task("Data model", "2026-02-16", "2026-04-10", "Core;Backend", E=0.8, J="Blue",
             F="2026-02-09", G="2026-03-27", K="Y", M="4FS", P="Y"),                             # 5
        task("API gateway", "2026-03-02", "2026-05-29", "Core;Backend", E=45, J="Teal",
             M="5SS", K="G", P="Y"),                                                             # 6
        task("Backend ready", "2026-05-29", "2026-05-29", "Core;Backend", I="MS", M="6FF", P="Y"),  # 7
        task("Design system", "2026-01-19", "2026-03-20", "Core;Frontend", E=1, J="Purple"),    # 8
        task("Web client", "2026-03-23", "2026-07-17", "Core;Frontend", E=0.3, J="Purple",
             M="8FS", K="R", F="2026-03-16", G="2026-06-26", L="Waiting for the design tokens."),  # 9
        task("Mobile client", "2026-04-06", "2026-08-28", "Core;Frontend", E=0.1, J="Lavender",
             M="9SS", K="Y"),                                                                    # 10
        task("Beta", "2026-07-20", "2026-07-20", "Core;Frontend", I="MS", M="9FS,7FS"),          # 11
        task("Security audit", "2026-06-01", "2026-07-10", "Quality", J="Red", K="R",
             F="2026-05-04", G="2026-06-12", P="Y", M="7FS"),                                    # 12
        task("Load testing", "2026-06-15", "2026-07-31", "Quality", E=0.05, J="Amber"),  # 13
        task("Accessibility pass", "2026-08-03", "2026-09-11", "Quality", J="Green", M="13FS", N="Y"),  # 14
        task("Summer freeze", "2026-08-10", "2026-08-21", "", I="SD"),                             # 15
        task("Pilot customers", "2026-08-31", "2026-10-30", "Launch", J="Coral", M="11FS"),       # 16
        task("General availability", "2026-11-02", "2026-11-02", "Launch", I="MS", M="16FS",
             P="Y"),                                                                             # 17
        task("_INACTIVE_ Legacy import", "2026-03-02", "2026-04-30", "Launch", J="Gray"),        # 18
        task("Training material", "2026-09-14", "2026-11-27", "Launch", E=0, J="Sage",
             M="16SS"),                                                                          # 19
    ]


def launch_rows():
    lanes = ["Marketing", "Sales", "Support", "Partners", "Legal", "Finance", "Events", "Docs"]
    tags = ["Coral", "Gold", "Emerald", "Slate", "Red Haze", "Yellow Haze", "Orange Haze", "Purple Haze"]
    rows = []
    row = 3
    for n, lane in enumerate(lanes):
        for k in range(4):
            start = dt.date(2026, 2, 2) + dt.timedelta(days=21 * k + 7 * n)
            finish = start + dt.timedelta(days=34)
            r = task(f"{lane} step {k + 1}", start.isoformat(), finish.isoformat(), lane,
                     J=tags[n] if k != 2 else None, E=[1, 0.6, 0, 0][k], K=["G", "G", "Y", "R"][(n + k) % 4])
            if k > 0:
                r["M"] = f"{row - 1}FS"
            rows.append(r)
            row += 1
        rows.append(task(f"{lane} sign-off", (finish + dt.timedelta(days=3)).isoformat(),
                         (finish + dt.timedelta(days=3)).isoformat(), lane, I="MS", M=f"{row - 1}FS"))
        row += 1
    return rows


def operations_rows():
    return [
        task("Budget approved", "2026-03-02", "2026-03-02", "", I="SD"),
        task("Vendor selection", "2026-02-02", "2026-03-13", "Procurement", E=1, J="Slate"),
        task("Contract", "2026-03-16", "2026-04-10", "Procurement", E=0.5, M="4FS", J="Slate"),
        task("Site survey", "2026-02-16", "2026-03-06", "Facilities", E=1),
        task("Fit-out", "2026-03-09", "2026-06-26", "Facilities", E=0.25, M="6FS", K="Y",
             F="2026-03-02", G="2026-06-12"),
        task("Move in", "2026-06-29", "2026-06-29", "Facilities", I="MS", M="7FS"),
        task("Hiring wave 1", "2026-02-02", "2026-04-24", "People", E=0.9, J="Green"),
        task("Hiring wave 2", "2026-05-04", "2026-07-31", "People", J="Green", N="Y"),
        task("Onboarding", "2026-05-11", "2026-08-14", "People", J="Emerald", M="9SS"),
    ]


def main():
    wb = Workbook()
    config_sheet(wb)
    instructions = wb.create_sheet("Instructions")
    instructions["A1"] = "Each sheet after Config is one roadmap; this sheet is never drawn."
    roadmap_sheet(wb, "Platform", "Platform Roadmap 2026", platform_rows())
    roadmap_sheet(wb, "Launch", "Customer Launch Plan", launch_rows())
    roadmap_sheet(wb, "Operations", "Operations", operations_rows())
    notes = wb.create_sheet("_Notes")
    notes["A1"] = "Sheets whose name begins with an underscore are never drawn."
    wb.save(os.path.join(HERE, "roadmap_example.xlsx"))


if __name__ == "__main__":
    main()
