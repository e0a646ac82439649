#!/usr/bin/env python3
"""The three windows as a screen reader meets them, read from the accessibility tree
(AT-SPI) of the real program on a private D-Bus session and Xvfb: every shown control's
role, name and description in one table, the windows as frames and a dialog named by
their captions, and the grid's columns, rows and cells.

The list holds one record, so the main window shows it and the table is exact; the date
and the clock are matched by their form."""

import os
import re
import subprocess
import time

from desktop_session import (CAPTION, CONTROLS, EDITOR_CAPTION, HELP_CAPTION, Failure, Program, Xvfb,
                             check, install, main, record_bytes)

CLOCK = re.compile(r"\d{1,2}:\d\d [AP]M")
BANNER = re.compile(r"  Your Bible Verse for\.\.\.\.   [A-Z][a-z]+  \d{1,2},  \d{4}")

BOOK, CHAPTER, VERSE, TOPIC = "Psalms", 118, 24, "Strength"
TEXT = "This is the day which the LORD hath made; we will rejoice and be glad in it."

# Window, role, name and description of every shown control, in the order the window
# lists them. A compiled pattern stands for a name that changes with the time.
EXPECTED = [
    ("main", "frame", CAPTION, ""),
    ("main", "label", BANNER, ""),
    ("main", "text", "Verse text", ""),
    ("main", "label", CLOCK, "Clock"),
    ("main", "label", f"{BOOK} {CHAPTER} : {VERSE}", "Reference"),
    ("main", "label", TOPIC, "Topic"),
    ("main", "image", "Artwork", ""),
    ("main", "label", "Morningquill version 1.1 by the Morningquill authors, free to share", ""),
    ("main", "push button", "Help", ""),
    ("main", "push button", "Edit", ""),
    ("main", "push button", "Next Verse", ""),
    ("main", "push button", "EXIT", ""),
    ("help", "dialog", HELP_CAPTION, ""),
    ("help", "text", "Help text", ""),
    ("help", "push button", "OK", ""),
    ("editor", "frame", EDITOR_CAPTION, ""),
    ("editor", "label", "Book, Chp, Vrs, Text, Topic", ""),
    ("editor", "table", "Verses", ""),
    ("editor", "text", "Book", ""),
    ("editor", "text", "Chapter", ""),
    ("editor", "text", "Verse", ""),
    ("editor", "text", "Verse text", ""),
    ("editor", "text", "Topic", ""),
    ("editor", "label", "To Edit existing, click item above.", ""),
    ("editor", "label", "Topic:", ""),
    ("editor", "push button", "Add", ""),
    ("editor", "push button", "Delete", ""),
    ("editor", "push button", "Sort Topic", ""),
    ("editor", "label", CLOCK, "Clock"),
    ("editor", "push button", "Return", ""),
    ("editor", "push button", "Next", ""),
    ("editor", "push button", "Previous", ""),
    ("editor", "push button", "Sort Book", ""),
    ("editor", "push button", "Print", ""),
    ("editor", "push button", "Help", ""),
]


class PrivateBus:
    """A D-Bus session of the test's own, on which the accessibility bus is started."""

    def __enter__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        check(self.address, "dbus-daemon gave no address")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.address
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
        return False


def wait_for(what, find, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    raise Failure(f"{what} never appeared in the accessibility tree within {timeout} seconds")


def shown(pyatspi, accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def window_named(pyatspi, desktop, caption):
    def find():
        for app in desktop:
            if app is None or app.name != "Morningquill":
                continue
            for window in app:
                if window is not None and window.name == caption and shown(pyatspi, window):
                    return window
        return None
    return wait_for(f"the window {caption!r}", find)


def controls(pyatspi, label, window):
    rows = [(label, window.getRoleName(), window.name, window.description)]
    for child in window:
        if child is not None and shown(pyatspi, child):
            rows.append((label, child.getRoleName(), child.name, child.description))
    return rows


def matches(expected, actual):
    return all(e.fullmatch(a) if isinstance(e, re.Pattern) else e == a for e, a in zip(expected, actual))


def check_grid(editor):
    grid = next(child for child in editor if child is not None and child.getRoleName() == "table")
    table = grid.queryTable()
    columns = [table.getColumnDescription(c) for c in range(table.nColumns)]
    check(columns == ["Book", "Chapter", "Verse", "Text", "Topic"], f"the grid's columns are {columns}")
    check(table.nRows == 2, f"the grid announces {table.nRows} rows; it holds row 0 and one record")
    rows = [table.getRowDescription(r) for r in range(table.nRows)]
    check(rows == ["No record", "Record 1"], f"the grid's rows are {rows}")
    cells = [table.getAccessibleAt(1, c).name for c in range(table.nColumns)]
    check(cells == [BOOK, str(CHAPTER), str(VERSE), TEXT, TOPIC], f"record 1 reads {cells}")


def test(args, scratch):
    prefix = scratch / "prefix"
    install(args, prefix, components=["program"])
    launcher = prefix / "bin" / "morningquill"
    (launcher.resolve().parent / "Pellan.Dat").write_bytes(record_bytes(BOOK, CHAPTER, VERSE, TEXT, TOPIC))

    with PrivateBus(), Xvfb() as xvfb:
        import pyatspi
        # Asking for the desktop starts the accessibility bus, before the program looks
        # for it.
        desktop = pyatspi.Registry.getDesktop(0)
        with Program(xvfb, [launcher], cwd=scratch, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1,
                     DBUS_SESSION_BUS_ADDRESS=os.environ["DBUS_SESSION_BUS_ADDRESS"]) as program:
            window = program.wait_for_window()
            found = controls(pyatspi, "main", window_named(pyatspi, desktop, CAPTION))

            program.click(window, CONTROLS["frmAbout"])
            about = program.wait_for_window(HELP_CAPTION)
            found += controls(pyatspi, "help", window_named(pyatspi, desktop, HELP_CAPTION))
            program.press(about, "Return")

            window = program.wait_for_window()
            program.click(window, CONTROLS["GotoEdit"])
            program.wait_for_window(EDITOR_CAPTION)
            editor = window_named(pyatspi, desktop, EDITOR_CAPTION)
            found += controls(pyatspi, "editor", editor)
            check_grid(editor)

            wrong = [f"expected {e}, found {a}" for e, a in zip(EXPECTED, found) if not matches(e, a)]
            check(len(found) == len(EXPECTED) and not wrong,
                  "the accessibility tree differs:\n" + "\n".join(wrong + [f"found {len(found)} rows, "
                                                                             f"expected {len(EXPECTED)}"]))


if __name__ == "__main__":
    main(test)
