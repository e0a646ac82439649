#!/usr/bin/env python3
"""The help window reached from the keyboard alone, as a user without a mouse would:
Tab from EXIT through Edit and the artwork to Help, Enter opens "About Morningquill";
Esc or Enter on its OK brings the main window back as it was, and the Tab order leads
on round to EXIT, where Enter ends the program. The help window's screenshot is kept as build/screenshots/help-window.png."""

from desktop_session import (Program, Xvfb, check, dark, install, main, screenshot_dir,
                             take_screenshot, wait_until_drawn)

HELP_CAPTION = "About Morningquill"


def test(args, scratch):
    prefix = scratch / "prefix"
    install(args, prefix, components=["program", "starterlist"])
    launcher = prefix / "bin" / "morningquill"

    with Xvfb() as xvfb, Program(xvfb, [launcher], cwd=scratch) as program:
        window = program.wait_for_window()
        # Keys typed while the window still loads would meet the focus before EXIT has it.
        wait_until_drawn(xvfb, window, scratch / "main.png")
        # EXIT, Edit, the artwork, then Help.
        press_all(program, window, ["Tab", "Tab", "Tab", "Return"])
        about = program.wait_for_window(HELP_CAPTION)
        image = take_screenshot(xvfb, about, screenshot_dir(args) / "help-window.png")
        check((image.width, image.height) == (569, 373),
              f"the help window is {image.width}x{image.height}, expected 569x373")
        check(image.share((8, 8, 553, 305), dark) > 0.02, "the help text is not shown")
        program.press(about, "Escape")
        program.wait_for_window_gone(HELP_CAPTION)

        # The hidden main window comes back as it was, Help still focused.
        window = program.wait_for_window()
        program.press(window, "Return")
        about = program.wait_for_window(HELP_CAPTION)
        program.press(about, "Return")
        program.wait_for_window_gone(HELP_CAPTION)

        # Next Verse, the verse text, and round to EXIT.
        window = program.wait_for_window()
        press_all(program, window, ["Tab", "Tab", "Tab", "Return"])
        status = program.wait_for_exit()
        check(status == 0, f"Enter on EXIT ended the program with {status}")


def press_all(program, window, keys):
    for key in keys:
        program.press(window, key)

if __name__ == "__main__":
    main(test)
