#!/usr/bin/python3
"""Independent check of an XLSX package written by wTarvel.

Usage: xlsxcheck.py PACKAGE [--values FILE]

Opens PACKAGE with Python's zipfile (entry list, CRC test, every XML part
parsed by xml.etree) and with openpyxl, and prints what a reader sees, one
line per item, in a fixed order:

  entries: NAME,NAME,...
  testzip: ok
  xml: ok
  sheet "TITLE" state=visible dimensions=A1:E3 gridlines=True
  cols MIN-MAX width=W custom=True hidden=False
  row N height=H custom=True
  cell REF type=T value=JSON font=... fill=... border=... align=...
  merged: A1:C1 ...

Cell values are shown as openpyxl reads them (JSON, ASCII-escaped). Texts
are also decoded independently from the shared strings part with the
"_xHHHH_" rule of the spreadsheet string type; openpyxl (which does not
decode those escapes) must have read the same raw text.

--values FILE: one line per cell, "REF<TAB>EXPECTED", where EXPECTED is
  HEX        a text, given as its UTF-8 bytes in hexadecimal (empty: "")
  None       no value
  N:NUMBER   a number (compared as a float)
  B:1, B:0   a boolean
  E:TEXT     an error value such as #NUM!
Every listed cell must hold exactly that value (texts decoded).

Exit status 0 when everything holds, 1 otherwise (reasons on stderr).
"""

import json
import re
import sys
import warnings
import xml.etree.ElementTree as ET
import zipfile

import openpyxl

# The packages carry no named cell styles (cellStyles), which openpyxl
# mentions on every load; it is not a fault.
warnings.filterwarnings("ignore", message="Workbook contains no default style")

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


def decode_xstring(text):
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)


def fmt_number(value):
    if value is None:
        return "None"
    if float(value) == int(value):
        return str(int(value))
    return repr(float(value))


def color_text(color):
    if color is None or color.rgb is None or not isinstance(color.rgb, str):
        return "-"
    return color.rgb


def font_text(font):
    flags = [name for name, on in (("b", font.b), ("i", font.i), ("u", font.u),
                                   ("strike", font.strike)) if on]
    return "%s,%s,%s,%s" % (json.dumps(font.name), fmt_number(font.sz),
                            "+".join(flags) or "-", color_text(font.color))


def fill_text(fill):
    return "%s,%s,%s" % (fill.fill_type or "none", color_text(fill.fgColor),
                         color_text(fill.bgColor))


def border_text(border):
    sides = []
    for side in (border.left, border.right, border.top, border.bottom):
        sides.append("%s:%s" % (side.style or "-", color_text(side.color)))
    return ",".join(sides)


def align_text(alignment):
    return "%s,%s,%s" % (alignment.horizontal or "-", alignment.vertical or "-",
                         "wrap" if alignment.wrap_text else "nowrap")


def raw_texts(archive, sheet_path):
    """Cell reference -> raw shared-string text of the sheet's text cells."""
    strings = []
    if "xl/sharedStrings.xml" in archive.namelist():
        root = ET.fromstring(archive.read("xl/sharedStrings.xml"))
        for si in root.iter(MAIN + "si"):
            strings.append("".join(t.text or "" for t in si.iter(MAIN + "t")))
    texts = {}
    root = ET.fromstring(archive.read(sheet_path))
    for c in root.iter(MAIN + "c"):
        if c.get("t") == "s":
            texts[c.get("r")] = strings[int(c.find(MAIN + "v").text)]
    return texts


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--values"):
        print(__doc__, file=sys.stderr)
        return 2
    path = argv[1]
    expected = {}
    if len(argv) == 4:
        with open(argv[3], encoding="ascii") as f:
            for line in f.read().splitlines():
                ref, _, value = line.partition("\t")
                if value == "None":
                    expected[ref] = None
                elif value.startswith("N:"):
                    expected[ref] = float(value[2:])
                elif value.startswith("B:"):
                    expected[ref] = value == "B:1"
                elif value.startswith("E:"):
                    expected[ref] = ("error", value[2:])
                else:
                    expected[ref] = bytes.fromhex(value).decode("utf-8")

    failures = []
    with zipfile.ZipFile(path) as archive:
        print("entries: " + ",".join(archive.namelist()))
        bad = archive.testzip()
        print("testzip: " + ("ok" if bad is None else "bad " + bad))
        if bad is not None:
            failures.append("CRC test failed at " + bad)
        for name in archive.namelist():
            try:
                ET.fromstring(archive.read(name))
            except ET.ParseError as e:
                failures.append("%s is not well-formed: %s" % (name, e))
        print("xml: " + ("ok" if not failures else "bad"))
        raw = raw_texts(archive, "xl/worksheets/sheet1.xml")

    book = openpyxl.load_workbook(path)
    ws = book.worksheets[0]
    print('sheet %s state=%s dimensions=%s gridlines=%s' % (
        json.dumps(ws.title), ws.sheet_state, ws.dimensions, ws.sheet_view.showGridLines))
    for key in sorted(ws.column_dimensions, key=lambda k: ws.column_dimensions[k].min or 0):
        dim = ws.column_dimensions[key]
        if dim.min is None:
            continue
        print("cols %d-%d width=%s custom=%s hidden=%s" % (
            dim.min, dim.max, repr(dim.width), dim.customWidth, dim.hidden))
    for index in sorted(ws.row_dimensions):
        dim = ws.row_dimensions[index]
        if dim.ht is None and not dim.customHeight:
            continue
        print("row %d height=%s custom=%s" % (index, fmt_number(dim.ht), dim.customHeight))

    seen = {}
    # Only the cells the sheet holds: the used area may span the whole grid.
    for _, cell in sorted(ws._cells.items()):
        value = cell.value
        if cell.data_type == "s" and value is not None and cell.coordinate in raw:
            text = raw[cell.coordinate]
            if value != text.replace("x005F_", ""):
                failures.append("%s: openpyxl read %r, the part holds %r" % (
                    cell.coordinate, value, text))
            value = decode_xstring(text)
        seen[cell.coordinate] = ("error", value) if cell.data_type == "e" else value
        print("cell %s type=%s value=%s font=%s fill=%s border=%s align=%s numfmt=%s" % (
            cell.coordinate, cell.data_type, json.dumps(value), font_text(cell.font),
            fill_text(cell.fill), border_text(cell.border), align_text(cell.alignment),
            json.dumps(cell.number_format)))
    merged = sorted(str(r) for r in ws.merged_cells.ranges)
    if merged:
        print("merged: " + " ".join(merged))

    for ref, value in expected.items():
        if ref not in seen:
            failures.append("%s: no such cell" % ref)
        elif seen[ref] != value or isinstance(seen[ref], bool) != isinstance(value, bool):
            failures.append("%s: %s != expected %s" % (
                ref, json.dumps(seen[ref])[:200], json.dumps(value)[:200]))

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
