"""Prints what openpyxl reads from a workbook, one fact a line, for the workbook tests.

Usage: dump_workbook.py FILE
Lines: sheets|..., value|sheet|cell|type|json, numfmt|..., font|..., fill|..., border|...,
align|..., width|..., height|..., freeze|..., validation|...
"""
import datetime
import json
import sys

import openpyxl


def color(c):
    if c is None:
        return "none"
    if c.type == "rgb":
        return c.rgb
    return f"{c.type}:{c.value}"


def main(path):
    wb = openpyxl.load_workbook(path)
    print("sheets|" + "|".join(wb.sheetnames))
    for ws in wb.worksheets:
        name = ws.title
        for row in ws.iter_rows():
            for cell in row:
                ref = cell.coordinate
                v = cell.value
                if v is not None:
                    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                        shown = v.isoformat()
                    else:
                        shown = v
                    print(f"value|{name}|{ref}|{type(v).__name__}|{json.dumps(shown)}")
                if cell.has_style:
                    print(f"numfmt|{name}|{ref}|{cell.number_format}")
                    f = cell.font
                    print(f"font|{name}|{ref}|{f.name}|{f.sz}|bold={bool(f.b)}|{color(f.color)}")
                    fl = cell.fill
                    print(f"fill|{name}|{ref}|{fl.fill_type}|{color(fl.fgColor)}")
                    b = cell.border
                    sides = {(s.style, color(s.color)) if s is not None and s.style else None
                             for s in (b.left, b.right, b.top, b.bottom)}
                    if len(sides) == 1 and None not in sides:
                        style, col = sides.pop()
                        print(f"border|{name}|{ref}|{style}|{col}")
                    elif sides != {None}:
                        print(f"border|{name}|{ref}|mixed")
                    a = cell.alignment
                    print(f"align|{name}|{ref}|{a.horizontal}|{a.vertical}|wrap={bool(a.wrap_text)}")
        for letter, dim in sorted(ws.column_dimensions.items()):
            if dim.customWidth:
                print(f"width|{name}|{letter}|{dim.width}")
        for idx, dim in sorted(ws.row_dimensions.items()):
            if dim.customHeight:
                print(f"height|{name}|{idx}|{dim.height}")
        if ws.freeze_panes:
            print(f"freeze|{name}|{ws.freeze_panes}")
        for dv in ws.data_validations.dataValidation:
            print(f"validation|{name}|{dv.type}|{dv.formula1}|allow_blank={bool(dv.allow_blank)}|{dv.sqref}")
        for rng in ws.merged_cells.ranges:
            print(f"merge|{name}|{rng}")
    for dn in wb.defined_names.definedName:
        print(f"name|{dn.name}|{dn.attr_text}")


if __name__ == "__main__":
    main(sys.argv[1])
