#!/usr/bin/python3
"""Runs room_includes.py over small source trees made for each case: every
planted include that breaks a rule must fail the check, naming the file and
line, and the includes the rooms may have must pass.

Usage: room_includes_test.py QT_WIDGETS_HEADERS
"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "room_includes.py")
WIDGETS_HEADERS = None

# Files every tree holds, so that a relative include names a real file.
COMMON = {
    "base/Utf8.h": "#pragma once\n",
    "platform/SaveFile.h": "#pragma once\n",
    "labels/ArticleList.h": "#pragma once\n",
    "data/Dataset.h": "#pragma once\n",
}

# (file, include line) that break a rule.
BROKEN = [
    ("export/xml/XmlWriter.h", "#include <QString>"),
    ("export/zip/Stream.cpp", "#include <QtCore/QFile>"),
    ("export/zip/Stream.cpp", "#include <qstring.h>"),
    ("export/sheet/Value.cpp", "#include <libpq-fe.h>"),
    ("export/grid/ExportItem.cpp", '#include "platform/SaveFile.h"'),
    ("export/grid/ExportItem.cpp", '#include "../../platform/SaveFile.h"'),
    ("export/Top.h", '  #  include "platform/SaveFile.h"'),
    ("grid/GroupTree.h", '#include "labels/ArticleList.h"'),
    ("grid/GroupTree.cpp", '#include "data/Dataset.h"'),
    ("grid/engine/ViewRows.cpp", '#include "../../labels/ArticleList.h"'),
    ("grid/ViewRows.cpp", "#include <QTreeView>"),
    ("grid/ViewRows.cpp", "#include <QtWidgets/QWidget>"),
    ("grid/ViewRows.cpp", "#include <qwidget.h>"),
    ("grid/widgets/FilterRow.cpp", '#include "labels/ArticleList.h"'),
    ("grid/widgets/inner/FilterRow.cpp", '#include "../../../labels/ArticleList.h"'),
]

# (file, include line) that the rooms may have.
ALLOWED = [
    ("export/zip/Stream.cpp", "#include <zlib.h>"),
    ("export/zip/Stream.cpp", '#include "base/Utf8.h"'),
    ("export/zip/Stream.cpp", '#include "export/stream/Stream.h"'),
    ("export/zip/Stream.cpp", "// #include <QString> was here once"),
    ("grid/GroupTree.cpp", '#include "base/Utf8.h"'),
    ("grid/GroupTree.cpp", '#include "export/grid/ExportGridView.h"'),
    ("grid/widgets/FilterRow.cpp", "#include <QTreeView>"),
    ("grid/widgets/FilterRow.cpp", '#include "grid/GroupTree.h"'),
    ("labels/Window.cpp", "#include <QTreeView>"),
    ("labels/Window.cpp", '#include "data/Dataset.h"'),
    ("platform/SaveFile.cpp", "#include <QString>"),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in {**COMMON, **files}.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "a", encoding="utf-8") as f:
                f.write(text)
        result = subprocess.run(
            [sys.executable, CHECK, WIDGETS_HEADERS, root],
            capture_output=True,
            text=True,
        )
    return result.returncode, result.stdout


class RoomIncludesTest(unittest.TestCase):
    def test_each_broken_include_fails_naming_file_and_line(self):
        for file, line in BROKEN:
            with self.subTest(file=file, include=line):
                status, output = run_check({file: "#pragma once\n\n" + line + "\n"})
                self.assertEqual(status, 1, output)
                self.assertIn(file + ":3: ", output)

    def test_allowed_includes_pass(self):
        for file, line in ALLOWED:
            with self.subTest(file=file, include=line):
                status, output = run_check({file: line + "\n"})
                self.assertEqual((status, output), (0, ""))

    def test_a_tree_without_the_rooms_passes(self):
        self.assertEqual(run_check({}), (0, ""))

    def test_every_broken_include_of_a_tree_is_listed(self):
        status, output = run_check(
            {
                "export/A.cpp": '#include <QString>\n#include "platform/SaveFile.h"\n',
                "grid/B.h": '#include "data/Dataset.h"\n',
            }
        )
        self.assertEqual(status, 1)
        self.assertEqual(
            output.splitlines(),
            [
                "export/A.cpp:1: export/ includes Qt: QString",
                "export/A.cpp:2: export/ includes platform/: platform/SaveFile.h",
                "grid/B.h:1: grid/ includes data/: data/Dataset.h",
            ],
        )


if __name__ == "__main__":
    WIDGETS_HEADERS = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
