#!/usr/bin/env python3
"""A verse filled in from the installed King James Version, as a user gets it: in the
editor of the installed program the user types John, 3, 16 and a topic, tabs to the verse
text, which fills itself with John 3:16, opens the field's context menu and its "Fill in
from" with the keys, closes them, and clicks Add; the list then holds John 3:16 in the
King James words.

The screenshots are kept as build/screenshots/editor-bible-fill.png (the filled field) and
editor-bible-menu.png (the whole screen with the context menu up)."""

import struct
import time
from pathlib import Path

from desktop_session import (CAPTION, CONTROLS, EDITOR_CAPTION, RECORD_SIZE, Failure, Program, Xvfb,
                             check, install_program, main, screenshot_dir, take_screenshot,
                             wait_until_drawn)

KJV_CONF = Path("/usr/share/sword/mods.d/engKJV2006eb.conf")
JOHN_3_16 = ("For God so loved the world, that he gave his only begotten Son, that whosoever "
             "believeth in him should not perish, but have everlasting life.")
ADD = (24, 232, 57, 25)
TEXT_FIELD = (8, 200, 593, 24)


def records(data):
    for at in range(0, len(data) - RECORD_SIZE + 1, RECORD_SIZE):
        record = data[at:at + RECORD_SIZE]
        book = record[2:17].decode("cp1252").strip()
        chapter, verse = struct.unpack("<hh", record[17:21])
        text = record[21:421].decode("cp1252").strip()
        topic = record[421:471].decode("cp1252").strip()
        yield book, chapter, verse, text, topic


def test(args, scratch):
    if not KJV_CONF.exists():
        raise Failure(f"the King James Version is not installed ({KJV_CONF}); run scripts/setup")
    launcher, data = install_program(args, scratch)
    shots = screenshot_dir(args)

    with Xvfb() as xvfb, Program(xvfb, [launcher], cwd=scratch,
                                 XDG_CONFIG_HOME=scratch / "config") as program:
        window = program.wait_for_window()
        wait_until_drawn(xvfb, window, scratch / "main.png")
        program.click(window, CONTROLS["GotoEdit"])
        editor = program.wait_for_window(EDITOR_CAPTION)
        program.wait_for_window_gone(CAPTION)

        # The book field has the focus; each field selects its text as it gets it.
        for text in ("John", "3", "16", "Love"):
            xvfb.xdotool("windowfocus", "--sync", editor, expect=None)
            xvfb.xdotool("type", "--delay", "20", text)
            program.press(editor, "Tab")
        take_screenshot(xvfb, editor, shots / "editor-bible-fill.png")

        # "Fill in from" is the menu's last entry; Up reaches it and Right opens it.
        for key in ("Menu", "Up", "Right"):
            program.press(editor, key)
        # The menu is a window of its own; the whole screen shows it over the editor. The
        # picture is for people to look at, so a moment for the menu to draw is enough.
        time.sleep(0.5)
        take_screenshot(xvfb, "root", shots / "editor-bible-menu.png")
        program.press(editor, "Escape")
        program.press(editor, "Escape")

        before = data.read_bytes()
        program.click(editor, ADD)
        deadline = time.monotonic() + 20
        while data.read_bytes() == before and time.monotonic() < deadline:
            time.sleep(0.1)
        stored = list(records(data.read_bytes()))
        check(("John", 3, 16, JOHN_3_16, "Love") in stored,
              f"the list does not hold John 3:16 in the King James words: {stored}")
        program.click(editor, (448, 232, 97, 73))
        window = program.wait_for_window()
        program.wait_for_window_gone(EDITOR_CAPTION)
        wait_until_drawn(xvfb, window, scratch / "main.png")
        program.exit_with_enter(window)


if __name__ == "__main__":
    main(test)
