#!/usr/bin/env python3
"""The help window reached from the keyboard alone, as a user without a mouse would:
Tab from EXIT through Edit and the artwork to Help, Enter opens "About Morningquill";
Esc or Enter on its OK brings the main window back as it was, and the Tab order leads
on round to EXIT, where Enter ends the program. At scale 2 a click on Help opens it.
Both times the window shows the help text and OK with its caption inside the button.

The window manager's close request (its close button, Alt+F4) does what OK does: sent to
the help window over the main window it brings the main window back, and sent to the
editor and then to the help window the editor opened it loads the main window afresh,
where the program would otherwise run on with nothing on screen or end.

The screenshots are kept as build/screenshots/help.png (scale 1) and help-scale2.png."""

from desktop_session import (CAPTION, CONTROLS, EDITOR_CAPTION, HELP_CAPTION, Program, Xvfb, check,
                             dark, install, main, scaled, screenshot_dir, settled_screenshot, text_fits,
                             wait_until_drawn)

# The editor's Help in pixels at scale 1.
EDITOR_HELP = (368, 280, 57, 25)
WINDOW_SIZE = (569, 373)
# In pixels at scale 1, as the window places them.
HELP_TEXT = (8, 8, 553, 305)
OK_BUTTON = (232, 328, 97, 33)


def check_window(xvfb, about, image, scale, name):
    title = xvfb.xdotool("getwindowname", about).stdout.rstrip("\n")
    check(title == HELP_CAPTION, f"{name}: the caption is {title!r}")
    width, height = WINDOW_SIZE
    check((image.width, image.height) == (width * scale, height * scale),
          f"{name}: the help window is {image.width}x{image.height}, "
          f"expected {width * scale}x{height * scale}")
    check(image.share(scaled(HELP_TEXT, scale), dark) > 0.02, f"{name}: the help text is not shown")
    # OK has the focus, whose ring lies inside the button's edge, three pixels in all.
    check(text_fits(image, scaled(OK_BUTTON, scale), scale, border=3),
          f"{name}: OK is missing or its caption does not fit the button")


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
        image = settled_screenshot(xvfb, about, screenshot_dir(args) / "help.png")
        check_window(xvfb, about, image, 1, "help.png")
        program.press(about, "Escape")
        program.wait_for_window_gone(HELP_CAPTION)

        # The hidden main window comes back as it was, Help still focused.
        window = program.wait_for_window()
        program.press(window, "Return")
        about = program.wait_for_window(HELP_CAPTION)
        program.press(about, "Return")
        program.wait_for_window_gone(HELP_CAPTION)

        close_requests(args, program, xvfb, scratch)

        # Next Verse, the verse text, and round to EXIT.
        window = program.wait_for_window()
        press_all(program, window, ["Tab", "Tab", "Tab", "Return"])
        status = program.wait_for_exit()
        check(status == 0, f"Enter on EXIT ended the program with {status}")

    with Xvfb() as xvfb, Program(xvfb, [launcher], cwd=scratch, QT_SCALE_FACTOR=2) as program:
        window = program.wait_for_window()
        wait_until_drawn(xvfb, window, scratch / "main.png", scale=2)
        program.click(window, scaled(CONTROLS["frmAbout"], 2))
        about = program.wait_for_window(HELP_CAPTION)
        image = settled_screenshot(xvfb, about, screenshot_dir(args) / "help-scale2.png")
        check_window(xvfb, about, image, 2, "help-scale2.png")
        program.press(about, "Return")
        program.wait_for_window_gone(HELP_CAPTION)
        window = program.wait_for_window()
        program.click(window, scaled(CONTROLS["Command2"], 2))
        status = program.wait_for_exit()
        check(status == 0, f"a click on EXIT ended the program with {status}")


def close_requests(args, program, xvfb, scratch):
    """Closes the help window and the editor as the window manager would, and ends on the
    main window with Help focused."""
    window = program.wait_for_window()
    program.press(window, "Return")
    about = program.wait_for_window(HELP_CAPTION)
    program.request_close(about)
    program.wait_for_window_gone(HELP_CAPTION)
    window = program.wait_for_window()
    check(program.process.poll() is None, "closing the help window ended the program")

    program.click(window, CONTROLS["GotoEdit"])
    editor = program.wait_for_window(EDITOR_CAPTION)
    program.click(editor, EDITOR_HELP)
    about = program.wait_for_window(HELP_CAPTION)
    program.request_close(editor)
    program.wait_for_window_gone(EDITOR_CAPTION)
    check(program.process.poll() is None, "closing the editor under the help window ended the program")
    program.request_close(about)
    program.wait_for_window_gone(HELP_CAPTION)
    window = program.wait_for_window(CAPTION)
    wait_until_drawn(xvfb, window, screenshot_dir(args) / "main-after-help-closed.png")
    # Back to the state the keyboard walk expects: the main window with Help focused.
    press_all(program, window, ["Tab", "Tab", "Tab"])


def press_all(program, window, keys):
    for key in keys:
        program.press(window, key)


if __name__ == "__main__":
    main(test)
