#!/usr/bin/python3
"""Checks that the rooms' #include lines keep dependencies pointing one way.

Usage: room_includes.py QT_WIDGETS_HEADERS ROOT

ROOT is the source tree, QT_WIDGETS_HEADERS the folder of Qt Widgets'
headers (QTreeView, qtreeview.h, ...), by which a bare include such as
<QTreeView> is known to be of Qt Widgets. The rules:

- export/ includes nothing of Qt, libpq or platform/;
- grid/ (but for its widgets, grid/widgets/) includes nothing of labels/,
  data/ or Qt Widgets;
- grid/widgets/ includes nothing of labels/.

A room that does not exist is empty: it breaks no rule. A quoted include
that names a file beside the including one ("../platform/SaveFile.h") is
taken as the file it names. Prints one line per include that breaks a rule,
FILE:LINE: ROOM includes WHAT: INCLUDE, and exits 1 when there is one, else 0.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def is_qt(name):
    first = name.split("/")[0]
    return (
        first.startswith("Qt")
        or re.fullmatch(r"Q[A-Z]\w*", name) is not None
        or re.fullmatch(r"q[a-z0-9_]+\.h", name) is not None
    )


def is_libpq(name):
    return name.split("/")[-1] in ("libpq-fe.h", "libpq-events.h")


def in_room(room):
    return lambda name: name.startswith(room + "/")


def rules(widgets_headers):
    def is_qt_widgets(name):
        first = name.split("/")[0]
        return first == "QtWidgets" or (
            "/" not in name and os.path.isfile(os.path.join(widgets_headers, name))
        )

    # (room, rooms inside it that the rule leaves out, [(what, test)])
    return [
        ("export", (), [("Qt", is_qt), ("libpq", is_libpq), ("platform/", in_room("platform"))]),
        (
            "grid",
            ("grid/widgets",),
            [
                ("labels/", in_room("labels")),
                ("data/", in_room("data")),
                ("Qt Widgets", is_qt_widgets),
            ],
        ),
        ("grid/widgets", (), [("labels/", in_room("labels"))]),
    ]


def included_name(root, source, quote, name):
    """The include as a path from ROOT when it names a file beside the
    including one, else as written."""
    if quote == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
        if os.path.isfile(beside):
            return os.path.relpath(beside, root).replace(os.sep, "/")
    return name


def sources(folder, left_out):
    for directory, subdirectories, files in os.walk(folder):
        subdirectories[:] = sorted(
            d for d in subdirectories if os.path.join(directory, d) not in left_out
        )
        for file in sorted(files):
            if file.endswith(SOURCE_SUFFIXES):
                yield os.path.join(directory, file)


def violations(root, widgets_headers):
    found = []
    for room, left_out, forbidden in rules(widgets_headers):
        folder = os.path.join(root, room)
        skipped = {os.path.join(root, r) for r in left_out}
        for source in sources(folder, skipped):
            with open(source, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    name = included_name(root, source, match.group(1), match.group(2))
                    for what, test in forbidden:
                        if test(name):
                            shown = os.path.relpath(source, root).replace(os.sep, "/")
                            found.append(
                                f"{shown}:{number}: {room}/ includes {what}: {match.group(2)}"
                            )
    return found


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    widgets_headers, root = argv[1], argv[2]
    if not os.path.isfile(os.path.join(widgets_headers, "QWidget")):
        print(f"not the folder of Qt Widgets' headers: {widgets_headers}", file=sys.stderr)
        return 2
    found = violations(root, widgets_headers)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
