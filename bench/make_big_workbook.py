#!/usr/bin/python3
"""Writes a large plan-like workbook for the reading benchmark (bench/reading.sh).

    make_big_workbook.py OUT.xlsx [ROWS]

One sheet, "Roadmap", of ROWS rows (default 100,000) by ten columns: a header row, then
task names (unique text), lanes and owners (text repeated, so shared strings are
shared), start and finish dates, whole numbers, real numbers, booleans and a formula in
every tenth row (openpyxl writes formulas without a cached value). ROWS = 100,000
gives 1,000,000 cells; the output depends only on ROWS.

openpyxl writes text as inline strings; Excel writes shared strings. The text of the
first nine columns is moved into a shared strings part afterwards, so the workbook
holds both kinds, as files that went through several programs do.
"""
import datetime
import re
import sys
import zipfile

from openpyxl import Workbook

COLUMNS = ["Task", "Swimlane", "Start", "Finish", "Days", "Complete", "Critical", "Owner", "Cost", "Notes"]


def main():
    out = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    wb = Workbook()  # not write-only: that mode writes inline strings, not shared ones
    ws = wb.active
    ws.title = "Roadmap"
    ws.append(COLUMNS)
    base = datetime.date(2026, 1, 5)
    for r in range(1, rows):
        start = base + datetime.timedelta(days=r % 700)
        days = 1 + r % 45
        notes = f"=E{r + 1}*8" if r % 10 == 0 else f"Note {r % 300}"
        ws.append([
            f"Task number {r}",
            f"Lane {r % 20}",
            start,
            start + datetime.timedelta(days=days),
            days,
            (r % 101) / 100.0,
            r % 7 == 0,
            f"Owner {r % 50}",
            1000.0 + (r % 997) * 12.5,
            notes,
        ])
    wb.save(out)
    share_strings(out)


INLINE = re.compile(rb'<c r="([A-I][0-9]+)"((?: s="[0-9]+")?) t="inlineStr"><is><t>([^<]*)</t></is></c>')
SST_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"
SST_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"


def share_strings(path):
    with zipfile.ZipFile(path) as z:
        parts = {name: z.read(name) for name in z.namelist()}
    index = {}

    def shared(m):
        i = index.setdefault(m.group(3), len(index))
        return b'<c r="' + m.group(1) + b'"' + m.group(2) + b' t="s"><v>' + str(i).encode() + b"</v></c>"

    sheet = "xl/worksheets/sheet1.xml"
    parts[sheet] = INLINE.sub(shared, parts[sheet])
    items = b"".join(b"<si><t>" + text + b"</t></si>" for text in index)
    parts["xl/sharedStrings.xml"] = (
        b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">'
        % (len(index), len(index)) + items + b"</sst>")
    parts["[Content_Types].xml"] = parts["[Content_Types].xml"].replace(
        b"</Types>", b'<Override PartName="/xl/sharedStrings.xml" ContentType="' + SST_TYPE.encode() + b'"/></Types>')
    parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace(
        b"</Relationships>",
        b'<Relationship Id="rIdSst" Type="' + SST_REL.encode() + b'" Target="sharedStrings.xml"/></Relationships>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


if __name__ == "__main__":
    main()
