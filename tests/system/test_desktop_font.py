#!/usr/bin/env python3
"""Each window keeps its own fonts, metrics, padding and colours whatever the desktop sets:
the three windows under a desktop whose platform theme gives a 16 point general font and a
loud colour scheme look pixel for pixel as under the defaults, the clock and the blinking
cursor of the focused field left out. In the editor's grid "118" and "Strength" fit their
cells.

The screenshots are kept in build/screenshots as *-desktop-font.png."""

from desktop_session import (CONTROLS, Program, Xvfb, check, dark, install, main, record_bytes,
                             screenshot_dir, settled_screenshot, text_fits, wait_for_screenshot,
                             wait_until_drawn)
from test_editor_window import EDITOR, EDITOR_CAPTION, clock_drawn

HELP_CAPTION = "About Morningquill"
# What changes from one run to the next: the clocks, and the cursor in the editor's book
# field.
LEFT_OUT = {"main": [CONTROLS["time"]], "help": [],
            "editor": [EDITOR["Label2"], EDITOR["Fieldboxes1"]]}
# The chapter and topic cells of record 1, the grid's second row, in the editor's pixels.
CHAPTER_CELL = (16 + 53, 24 + 20, 25, 18)
TOPIC_CELL = (16 + 496, 24 + 20, 60, 18)

KDEGLOBALS = """[General]
font=DejaVu Sans,16,-1,5,50,0,0,0,0,0
[Colors:Window]
BackgroundNormal=90,0,0
ForegroundNormal=255,255,0
[Colors:Button]
BackgroundNormal=40,40,90
ForegroundNormal=255,255,0
[Colors:View]
BackgroundNormal=0,60,0
ForegroundNormal=255,255,255
[Colors:Selection]
BackgroundNormal=255,128,0
"""


def shots(args, launcher, scratch, name, **env):
    images = {}
    folder = screenshot_dir(args)
    with Xvfb() as xvfb, Program(xvfb, [launcher], cwd=scratch, **env) as program:
        window = program.wait_for_window()
        path = folder / f"main-window{name}.png"
        images["main"] = settled_screenshot(xvfb, window, path, wait_until_drawn(xvfb, window, path), ignore("main"))
        program.click(window, CONTROLS["frmAbout"])
        about = program.wait_for_window(HELP_CAPTION)
        path = folder / f"help{name}.png"
        images["help"] = settled_screenshot(xvfb, about, path, ignore=ignore("help"))
        program.press(about, "Return")
        window = program.wait_for_window()
        program.click(window, CONTROLS["GotoEdit"])
        editor = program.wait_for_window(EDITOR_CAPTION)
        path = folder / f"editor{name}.png"
        images["editor"] = settled_screenshot(
            xvfb, editor, path, wait_for_screenshot(xvfb, editor, path, clock_drawn(1), "the editor's clock"),
            ignore("editor"))
    return images


def left_out(window, x, y):
    return any(l <= x < l + w and t <= y < t + h for l, t, w, h in LEFT_OUT[window])


def ignore(window):
    return lambda x, y: left_out(window, x, y)


def test(args, scratch):
    prefix = scratch / "prefix"
    install(args, prefix, components=["program"])
    launcher = prefix / "bin" / "morningquill"
    (launcher.resolve().parent / "Pellan.Dat").write_bytes(record_bytes(
        "Psalms", 118, 24, "This is the day which the LORD hath made.", "Strength"))
    config = scratch / "config"
    config.mkdir()
    (config / "kdeglobals").write_text(KDEGLOBALS)

    usual = shots(args, launcher, scratch, "-usual-font")
    large = shots(args, launcher, scratch, "-desktop-font", XDG_CONFIG_HOME=config,
                  XDG_CURRENT_DESKTOP="KDE", KDE_SESSION_VERSION="5", KDE_FULL_SESSION="true",
                  QT_QPA_PLATFORMTHEME="kde")
    for window in ("main", "help", "editor"):
        a, b = usual[window], large[window]
        check((a.width, a.height) == (b.width, b.height),
              f"{window}: {b.width}x{b.height} under the desktop's font, {a.width}x{a.height} without")
        differing = sum(1 for x, y, colour in a.region(0, 0, a.width, a.height)
                        if not left_out(window, x, y) and colour != b.pixel(x, y))
        check(differing == 0, f"{window}: {differing} pixels differ under the desktop's font and colours")
    for cell, what in ((CHAPTER_CELL, "118"), (TOPIC_CELL, "Strength")):
        check(text_fits(large["editor"], cell, 1, edges="r", border=0, edge=1),
              f"{what} is cut off in its grid cell")


if __name__ == "__main__":
    main(test)
