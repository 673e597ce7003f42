#!/usr/bin/env python3
"""scripts/check-includes on small source trees made for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes")

# name: (files {path under src/: text}, allow-list text, exit code, lines the output must hold)
CASES = {
    "layers in order pass": (
        {"base/Log.h": "#pragma once\n#include <QString>\n",
         "link/Port.h": '#include "base/Log.h"\n#include <QObject>\n',
         "app/Shell.cpp": '#include "link/Port.h"\n#include <QMainWindow>\n'},
        "", 0, ["0 include cycles"]),
    "two folders including each other": (
        {"sweep/A.h": '#include "display/B.h"\n', "display/B.h": '#include "sweep/A.h"\n'},
        "", 1, ["error: include cycle among display, sweep", "sweep -> display (sweep/A.h -> display/B.h)"]),
    "a loop through three folders": (
        {"link/A.h": '#include "sweep/B.h"\n', "sweep/B.h": '#include "tools/C.h"\n',
         "tools/C.h": '#include "link/A.h"\n'},
        "", 1, ["error: include cycle among link, sweep, tools"]),
    "a widget header in a lower layer": (
        {"link/Port.cpp": "#include <QComboBox>\n"},
        "", 1, ["error: widget header <QComboBox> reached from link/Port.cpp"]),
    "a widget header reached through our own header": (
        {"base/Windows.h": "#include <QMainWindow>\n", "export/Csv.cpp": '#include "base/Windows.h"\n'},
        "", 1, ["error: widget header <QMainWindow> reached from export/Csv.cpp -> base/Windows.h"]),
    "the plot library and module paths count as widgets": (
        {"markers/M.h": "#include <qcustomplot.h>\n", "sweep/S.cpp": "#include <QtWidgets/QLabel>\n"},
        "", 1, ["<qcustomplot.h> reached from markers/M.h", "<QtWidgets/QLabel> reached from sweep/S.cpp"]),
    "widgets above the lower layers are fine": (
        {"display/Plot.cpp": "#include <QWidget>\n", "app/Shell.cpp": "#include <QMessageBox>\n"},
        "", 0, []),
    "an allowed offence passes and is reported": (
        {"config/Db.cpp": "#include <QFileDialog>\n"},
        "widget config/Db.cpp QFileDialog\n", 0, ["allowed: widget header <QFileDialog> reached from config/Db.cpp"]),
    "an allowed cycle passes": (
        {"sweep/A.h": '#include "display/B.h"\n', "display/B.h": '#include "sweep/A.h"\n'},
        "cycle display sweep\n", 0, ["allowed: include cycle among display, sweep"]),
    "an allowance no longer needed is reported": (
        {"link/Port.cpp": "#include <QString>\n"},
        "# comment\nwidget link/Port.cpp QComboBox\n", 0, ["done (take it off"]),
    "an allowance does not cover another file": (
        {"link/Port.cpp": "#include <QComboBox>\n", "link/Other.cpp": "#include <QComboBox>\n"},
        "widget link/Port.cpp QComboBox\n", 1, ["error: widget header <QComboBox> reached from link/Other.cpp"]),
}


class CheckIncludes(unittest.TestCase):
    def test_cases(self):
        for name, (files, allow, code, expected) in CASES.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                src = os.path.join(root, "src")
                for path, text in files.items():
                    os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
                    with open(os.path.join(src, path), "w") as f:
                        f.write(text)
                allow_file = os.path.join(root, "allow")
                with open(allow_file, "w") as f:
                    f.write(allow)
                # No Qt folder: the widget headers are the script's by-name
                # list plus the module folders of this fake Qt.
                qt = os.path.join(root, "qt")
                for module, headers in {"QtWidgets": ["QComboBox", "QMainWindow", "QWidget", "QMessageBox",
                                                      "QFileDialog", "QLabel"], "QtCore": ["QString", "QObject"]}.items():
                    os.makedirs(os.path.join(qt, module))
                    for h in headers:
                        open(os.path.join(qt, module, h), "w").close()
                r = subprocess.run([sys.executable, SCRIPT, "--src", src, "--allow", allow_file, "--qt-headers", qt],
                                   capture_output=True, text=True)
                self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                for line in expected:
                    self.assertIn(line, r.stdout)


if __name__ == "__main__":
    unittest.main()
