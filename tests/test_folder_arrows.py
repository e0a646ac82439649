#!/usr/bin/env python3
"""The includes of every folder of src/ follow the arrows docs/architecture.md draws, and
the check that says so finds an arrow pointing up, one between two windows, and a folder
the document leaves out."""

import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_loader = importlib.machinery.SourceFileLoader("check_folders", os.path.join(ROOT, "scripts", "check_folders"))
_spec = importlib.util.spec_from_loader("check_folders", _loader)
check_folders = importlib.util.module_from_spec(_spec)
_loader.exec_module(check_folders)

DOC = """\
| folder | holds | may include |
| --- | --- | --- |
| `editor` | the editor | `host`, `store` |
| `mainwin` | the main window | `host`, `store` |
| `host` | the desktop | `store` |
| `store` | the list | nothing |
"""


class TestFolderArrows(unittest.TestCase):
    def tree(self, files, doc=DOC):
        """A src/ folder of `files` (path: text) and a document, in a folder of their own."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        src = os.path.join(folder.name, "src")
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
            with open(os.path.join(src, path), "w") as out:
                out.write(text)
        with open(os.path.join(folder.name, "architecture.md"), "w") as out:
            out.write(doc)
        return check_folders.problems(src, os.path.join(folder.name, "architecture.md"))

    def test_the_program_follows_its_document(self):
        self.assertEqual(check_folders.problems(os.path.join(ROOT, "src"),
                                                os.path.join(ROOT, "docs", "architecture.md")), [])

    def test_includes_down_and_within_a_folder_pass(self):
        self.assertEqual(self.tree({
            "store/record.h": '#include <QString>\n',
            "host/host.h": '#include "store/record.h"\n#include "host_font.h"\n#include "program_info.h"\n',
            "editor/editor.cpp": '#include "editor.h"\n#include "host/host.h"\n#include "store/record.h"\n',
            "mainwin/calendar.cpp": '#include "host/host.h"\n',
        }), [])

    def test_an_arrow_up_is_named_with_its_line(self):
        found = self.tree({
            "store/record.h": '#include <QString>\n',
            "store/sort.cpp": '#include "record.h"\n\n#include "host/host.h"\n',
            "host/host.h": '#include "store/record.h"\n',
            "editor/editor.cpp": "",
            "mainwin/calendar.cpp": "",
        })
        self.assertEqual(found, ["src/store/sort.cpp:3: store includes host/host.h, which its row does not allow"])

    def test_a_window_including_another_is_named(self):
        found = self.tree({
            "store/record.h": "",
            "host/host.h": "",
            "editor/editor.cpp": '#include "mainwin/calendar.h"\n',
            "mainwin/calendar.h": "",
        })
        self.assertEqual(found, ["src/editor/editor.cpp:1: editor includes mainwin/calendar.h, which its row does not allow"])

    def test_a_folder_left_out_of_the_document_is_named(self):
        found = self.tree({
            "store/record.h": "",
            "host/host.h": "",
            "editor/editor.cpp": "",
            "mainwin/calendar.cpp": "",
            "net/client.cpp": '#include "store/record.h"\n',
        })
        self.assertEqual(len(found), 1)
        self.assertTrue(found[0].startswith("net/: a folder of src/ that"), found)


if __name__ == "__main__":
    unittest.main()
