#!/usr/bin/env python3
"""The installed program on Qt's own Wayland platform, under weston's headless backend, with
no X display to fall back on. The main window's first paint is the one X shows; a click on
Edit opens the editor as on X; Sort Book sorts the list on disk and the grid shows it;
in the grid Home and Space load the first entry into the fields; Previous there opens
the message box, which Enter closes; Return brings the main window back and Enter on its
EXIT ends the program. Every click and key goes through the compositor's own pointer and
keyboard.

The pictures, from weston-screenshooter, are kept as build/screenshots/wayland-main-window.png
and wayland-editor.png."""

import struct
import subprocess
import time

from desktop_session import (CAPTION, CONTROLS, EDITOR_CAPTION, RECORD_SIZE, WINDOW_SIZE, Failure, Image,
                             check, dark, install_program, main, near, screenshot_dir)
from test_editor_window import EDITOR
from test_editor_window import check_window as check_editor
from test_main_window import check_window as check_main_window
from wayland_session import KEY_ENTER, KEY_HOME, KEY_LEFTSHIFT, KEY_SPACE, KEY_TAB, OUTPUT_SIZE, Weston

RED = (255, 0, 0)
MESSAGE_TITLE = "Orvane"


def frame_of(weston, window, path):
    """The frame Qt draws around a window on Wayland, a title bar and a thin border, as
    (border, title bar): found from the main window's banner, whose red band starts at
    the window's own top left corner."""
    image = weston.screenshot(path, window.rect)
    for y in range(min(image.height - 1, 80)):
        for x in range(min(image.width - 1, 20)):
            if near(image.pixel(x, y), RED, 8) and near(image.pixel(x + 1, y + 1), RED, 8):
                return x, y
    raise Failure(f"no red banner at the main window's top left corner; see {path}")


def inside(window, frame):
    left, top, width, height = window.rect
    border, title = frame
    return left + border, top + title, width - 2 * border, height - title - border


def wait_for_picture(weston, rect, path, ready, waited_for, timeout=20):
    deadline = time.monotonic() + timeout
    while True:
        image = weston.screenshot(path, rect)
        if ready(image):
            return image
        if time.monotonic() > deadline:
            raise Failure(f"{waited_for} never appeared within {timeout} seconds; see {path}")
        time.sleep(0.2)


def banner_has_date(image):
    run_length = 0
    while run_length < image.width and near(image.pixel(run_length, 2), RED, 8):
        run_length += 1
    return run_length > image.width * 0.6


def editor_clock_drawn(image):
    return image.share(EDITOR["Label2"], lambda c: near(c, RED, 40)) > 0.02


def click(weston, rect, control):
    """Clicks the middle of a control, then takes the pointer out of the way of the
    pictures, to the output's bottom left corner, where no window lies."""
    left, top, _, _ = rect
    x, y, width, height = control
    weston.click(left + x + width // 2, top + y + height // 2)
    weston.command(f"move 0 {OUTPUT_SIZE[1] - 1}")


def differs(image, other, rect):
    """The share of the pixels in `rect` that two pictures do not have alike."""
    pixels = list(image.region(*rect))
    return sum(colour != other.pixel(x, y) for x, y, colour in pixels) / len(pixels)


def books(data):
    return [struct.unpack_from("15s", data, i + 2)[0] for i in range(0, len(data), RECORD_SIZE)]


def settled(weston, rect, path, timeout=20):
    """The editor's picture once two in a row agree outside what changes by itself (the
    clock, and the text cursor blinking in the field that has the focus), after a change
    the window paints a moment later."""
    clock = EDITOR["Label2"]
    fields_top = EDITOR["Fieldboxes1"][1]
    fields_bottom = EDITOR["Fieldboxes4"][1] + EDITOR["Fieldboxes4"][3]

    def changes_by_itself(x, y):
        return (clock[0] <= x < clock[0] + clock[2] and clock[1] <= y < clock[1] + clock[3]) \
            or fields_top <= y < fields_bottom

    deadline = time.monotonic() + timeout
    image = weston.screenshot(path, rect)
    while True:
        time.sleep(0.3)
        again = weston.screenshot(path, rect)
        if all(image.pixel(x, y) == again.pixel(x, y)
               for x, y, _ in image.region(0, 0, image.width, image.height) if not changes_by_itself(x, y)):
            return again
        if time.monotonic() > deadline:
            raise Failure(f"the window kept changing for {timeout} seconds; see {path}")
        image = again


def test(args, scratch):
    launcher, data = install_program(args, scratch)
    starter = data.read_bytes()
    artwork = Image(args.source_dir / "resources" / "artwork.png")
    shots = screenshot_dir(args)

    with Weston(args, scratch) as weston:
        log_path = scratch / "program.log"
        with open(log_path, "wb") as log:
            program = subprocess.Popen([str(launcher)], cwd=scratch, env=weston.env(), stdout=log,
                                       stderr=subprocess.STDOUT)
        try:
            drive(weston, program, data, starter, artwork, shots, scratch)
        except Failure as failure:
            raise Failure(f"{failure}\nThe program said:\n{log_path.read_text(errors='replace')}")
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()


def drive(weston, program, data, starter, artwork, shots, scratch):
    main_shot = shots / "wayland-main-window.png"
    window = weston.wait_for_window(CAPTION, program)
    frame = frame_of(weston, window, main_shot)
    rect = inside(window, frame)
    check(rect[2:] == WINDOW_SIZE, f"the main window is {rect[2]}x{rect[3]} on Wayland, "
                                   f"expected {WINDOW_SIZE[0]}x{WINDOW_SIZE[1]}")
    image = wait_for_picture(weston, rect, main_shot, banner_has_date, "the date in the banner")
    check_main_window(image, 1, artwork, main_shot.name)

    click(weston, rect, CONTROLS["GotoEdit"])
    editor = weston.wait_for_window(EDITOR_CAPTION, program)
    weston.wait_for_window_gone(CAPTION)
    editor_shot = shots / "wayland-editor.png"
    rect = inside(editor, frame)
    image = wait_for_picture(weston, rect, editor_shot, editor_clock_drawn, "the editor's clock")
    check_editor(image, 1, editor_shot.name)
    before = settled(weston, rect, editor_shot)

    click(weston, rect, EDITOR["Sort_Book"])
    deadline = time.monotonic() + 20
    while books(data.read_bytes()) != sorted(books(starter)):
        check(time.monotonic() < deadline, "Sort Book did not sort the list on disk")
        time.sleep(0.1)
    after = data.read_bytes()
    records = sorted(after[i:i + RECORD_SIZE] for i in range(0, len(after), RECORD_SIZE))
    check(records == sorted(starter[i:i + RECORD_SIZE] for i in range(0, len(starter), RECORD_SIZE)),
          "the sort lost or changed a verse")
    check((data.parent / "Tmp.Tmp").read_bytes() == after, "the sort left no sorted copy in Tmp.Tmp")
    grid = EDITOR["Grid1"]
    sorted_grid = settled(weston, rect, editor_shot)
    check(any(before.pixel(x, y) != sorted_grid.pixel(x, y) for x, y, _ in before.region(*grid)),
          f"the grid looks the same after the sort; see {editor_shot}")
    # The book field within its frame, which the focus ring colours.
    left, top, width, height = EDITOR["Fieldboxes1"]
    book_field = (left + 3, top + 3, width - 6, height - 6)
    # The text cursor alone may blink there.
    check(sorted_grid.share(book_field, dark) < 0.01, "the book field is not empty after the sort")

    # A click on a row a little down the grid loads that entry and puts the focus in the
    # book field. Then the keys alone: Shift+Tab twice goes back past Sort Book to the
    # grid, Home to its blank first row, and Space loads the first entry, another book.
    click(weston, rect, (grid[0] + 40, grid[1] + 60, 1, 1))
    wait_for_picture(weston, rect, editor_shot, lambda image: differs(image, sorted_grid, book_field) > 0.1,
                     "the clicked entry in the fields")
    clicked = settled(weston, rect, editor_shot)
    weston.command(f"down {KEY_LEFTSHIFT}")
    weston.key(KEY_TAB)
    weston.key(KEY_TAB)
    weston.command(f"up {KEY_LEFTSHIFT}")
    weston.key(KEY_HOME)
    weston.key(KEY_SPACE)
    wait_for_picture(weston, rect, editor_shot, lambda image: differs(image, clicked, book_field) > 0.1,
                     "the first entry in the fields after Home and Space in the grid")
    settled(weston, rect, editor_shot)

    click(weston, rect, EDITOR["Previous"])
    weston.wait_for_window(MESSAGE_TITLE, program)
    weston.key(KEY_ENTER)
    weston.wait_for_window_gone(MESSAGE_TITLE)

    click(weston, rect, EDITOR["ExitButton"])
    window = weston.wait_for_window(CAPTION, program)
    weston.wait_for_window_gone(EDITOR_CAPTION)
    wait_for_picture(weston, inside(window, frame), scratch / "main-again.png", banner_has_date,
                     "the main window's date")
    weston.key(KEY_ENTER)
    try:
        status = program.wait(timeout=20)
    except subprocess.TimeoutExpired:
        raise Failure("Enter on EXIT did not end the program")
    check(status == 0, f"Enter on EXIT ended the program with {status}")


if __name__ == "__main__":
    main(test)
