#!/usr/bin/env python3
"""The editor as a user sees it after a full install, at scale 1 and 2: a click on the
main window's Edit replaces it with "Favorite Morningquill Changes", whose column titles
stand white on a dark blue band, whose grid lists the starter list under a blank first
row, with the book, the text and the topic in every row, and whose Return is red with
black text. Every button caption and label fits its control. A click on Return brings the
main window back, Enter on EXIT ends the program, and the list is untouched.

The screenshots are kept as build/screenshots/editor.png (scale 1) and
editor-scale2.png."""

from desktop_session import (CAPTION, CONTROLS, EDITOR_CAPTION, Program, Xvfb, check, dark,
                             install_program, main, near, scaled, screenshot_dir, text_fits,
                             wait_for_screenshot, wait_until_drawn)

WINDOW_SIZE = (607, 323)
RED, BLUE, DARK_BLUE, WHITE = (255, 0, 0), (0, 0, 255), (0, 0, 192), (255, 255, 255)

# The editor's controls in pixels at scale 1 (left, top, width, height): twips divided by
# 15 and rounded, as the window places them.
EDITOR = {
    "Label1": (16, 8, 577, 17),
    "Grid1": (16, 24, 577, 137),
    "Fieldboxes1": (16, 168, 137, 24),
    "Fieldboxes2": (168, 168, 25, 24),
    "Fieldboxes3": (208, 168, 25, 24),
    "Label4": (256, 168, 121, 25),
    "label3": (384, 168, 57, 17),
    "Fieldboxes5": (448, 168, 145, 24),
    "Fieldboxes4": (8, 200, 593, 24),
    "AddRecord": (24, 232, 57, 25),
    "DeleteRecord": (104, 232, 57, 25),
    "Sort_topic": (184, 232, 81, 25),
    "Label2": (280, 232, 137, 25),
    "ExitButton": (448, 232, 97, 73),
    "Next": (24, 280, 57, 25),
    "Previous": (104, 280, 57, 25),
    "Sort_Book": (184, 280, 81, 25),
    "Print": (288, 280, 57, 25),
    "frmAbout": (368, 280, 57, 25),
}
# The grid's columns at scale 1, from the grid's left edge: book, chapter, verse, text,
# topic, 800, 375, 375, 5900 and 900 twips wide.
COLUMNS = {"book": (0, 53), "text": (103, 393), "topic": (496, 60)}


def text_lines(image, left, top, width, height):
    """The runs of pixel rows that hold text in a strip: one run for each line of text."""
    lines, start = [], None
    for y in range(top, top + height):
        inked = any(dark(image.pixel(x, y)) for x in range(left, left + width))
        if inked and start is None:
            start = y
        elif not inked and start is not None:
            lines.append((start, y))
            start = None
    if start is not None:
        lines.append((start, top + height))
    return lines


def clock_drawn(scale):
    rect = scaled(EDITOR["Label2"], scale)
    return lambda image: image.share(rect, lambda c: near(c, RED, 40)) > 0.02


def check_window(image, scale, name):
    width, height = WINDOW_SIZE
    check((image.width, image.height) == (width * scale, height * scale),
          f"{name}: the window is {image.width}x{image.height}, "
          f"expected {width * scale}x{height * scale}")

    titles = scaled(EDITOR["Label1"], scale)
    check(image.share(titles, lambda c: near(c, DARK_BLUE, 8)) > 0.6,
          f"{name}: the column titles are not on a dark blue band")
    check(image.share(titles, lambda c: near(c, WHITE, 60)) > 0.01,
          f"{name}: the column titles show no white text")

    # Row 0 stays blank; the rows under it hold the starter list, one line of text each,
    # with its book and topic beside the text.
    left, top, _, h = scaled(EDITOR["Grid1"], scale)
    strip = {column: (left + start * scale + 2 * scale, span * scale - 4 * scale)
             for column, (start, span) in COLUMNS.items()}
    inner_top, inner_height = top + 2 * scale, h - 4 * scale
    x, w = strip["text"]
    lines = text_lines(image, x, inner_top, w, inner_height)
    check(len(lines) >= 5, f"{name}: the grid shows {len(lines)} rows of text, expected 5 or more")
    row_height = lines[1][0] - lines[0][0]
    check(lines[0][0] - inner_top > row_height * 0.8,
          f"{name}: the grid's first row is not blank (text from y={lines[0][0]})")
    for first, last in lines[:5]:
        for column in ("book", "topic"):
            x, w = strip[column]
            check(any(dark(c) for _, _, c in image.region(x, first, w, last - first)),
                  f"{name}: the grid row at y={first} has no {column}")

    # Return is red, its caption black on it and clear of its edges.
    face = scaled(EDITOR["ExitButton"], scale, inset=4 * scale)
    check(image.share(face, lambda c: near(c, RED, 8)) > 0.5, f"{name}: Return is not red")
    black = lambda c: near(c, (0, 0, 0), 60)
    check(image.share(face, black) > 0.03, f"{name}: Return's caption is not black on its face")
    check(text_fits(image, scaled(EDITOR["ExitButton"], scale), scale, ink=black),
          f"{name}: Return's caption does not fit its button")

    for button in ("AddRecord", "DeleteRecord", "Sort_topic", "Next", "Previous", "Sort_Book",
                   "Print", "frmAbout"):
        check(text_fits(image, scaled(EDITOR[button], scale), scale,
                        ink=lambda c: near(c, BLUE, 90)),
              f"{name}: {button}'s blue caption does not fit its button")
    # Labels have no border, and their text may start right at their left or top edge;
    # text cut off at the bottom or the right reaches the last pixel there.
    for label, ink, edges in (("Label4", BLUE, "b"), ("label3", BLUE, "b"), ("Label2", RED, "blr")):
        check(text_fits(image, scaled(EDITOR[label], scale), scale,
                        ink=lambda c, ink=ink: near(c, ink, 90), edges=edges, border=0, edge=1),
              f"{name}: the text of {label} is cut off")
    for field in ("Fieldboxes2", "Fieldboxes3"):
        check(text_fits(image, scaled(EDITOR[field], scale), scale, edges="tb"),
              f"{name}: {field} does not show its 0 inside the field")


def test(args, scratch):
    launcher, data = install_program(args, scratch)
    starter = data.read_bytes()

    for scale, name in ((1, "editor.png"), (2, "editor-scale2.png")):
        shot = screenshot_dir(args) / name
        with Xvfb() as xvfb, Program(xvfb, [launcher], cwd=scratch,
                                     QT_SCALE_FACTOR=scale) as program:
            window = program.wait_for_window()
            wait_until_drawn(xvfb, window, scratch / "main.png", scale=scale)
            program.click(window, scaled(CONTROLS["GotoEdit"], scale))
            editor = program.wait_for_window(EDITOR_CAPTION)
            program.wait_for_window_gone(CAPTION)
            image = wait_for_screenshot(xvfb, editor, shot, clock_drawn(scale),
                                        "the editor's clock")
            check_window(image, scale, name)

            program.click(editor, scaled(EDITOR["ExitButton"], scale))
            window = program.wait_for_window()
            program.wait_for_window_gone(EDITOR_CAPTION)
            wait_until_drawn(xvfb, window, scratch / "main.png", scale=scale)
            program.exit_with_enter(window)
    check(data.read_bytes() == starter, "opening the editor and returning changed the list")


if __name__ == "__main__":
    main(test)
