#!/usr/bin/python3
"""Independent reading of the XML parts of a ZIP archive written by wTarvel.

Usage: xmlpartdump.py ARCHIVE

Opens ARCHIVE with Python's zipfile, parses every entry with xml.etree and
prints, per entry in directory order, a line "== NAME" followed by one line
per element in document order: the depth as indentation, the expanded name
("{namespace}local"), the attributes sorted by expanded name, and the text
and tail when present. Strings are printed as JSON (ASCII only), so control
characters and characters outside the BMP are visible. Exit status 0 when
every entry parses, 1 otherwise (reason on stderr).
"""

import json
import sys
import xml.etree.ElementTree as ET
import zipfile


def dump(element, depth, out):
    parts = ["  " * depth + element.tag]
    for name in sorted(element.attrib):
        parts.append("@" + name + "=" + json.dumps(element.attrib[name]))
    if element.text is not None:
        parts.append("text=" + json.dumps(element.text))
    if depth > 0 and element.tail is not None:
        parts.append("tail=" + json.dumps(element.tail))
    out.append(" ".join(parts))
    for child in element:
        dump(child, depth + 1, out)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = []
    try:
        with zipfile.ZipFile(argv[1]) as archive:
            bad = archive.testzip()
            if bad is not None:
                print("CRC error in " + bad, file=sys.stderr)
                return 1
            for info in archive.infolist():
                data = archive.read(info)
                if not data.startswith(b'<?xml version="1.0" encoding="utf-8"?>'):
                    print(info.filename + ": no XML declaration", file=sys.stderr)
                    return 1
                out.append("== " + info.filename)
                dump(ET.fromstring(data), 0, out)
    except (zipfile.BadZipFile, ET.ParseError, OSError) as error:
        print(str(error), file=sys.stderr)
        return 1
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
