#!/usr/bin/env python3
"""The main window as a user sees it after a full install, at scale 1 and 2: the banner's
red band across the top with white text, a verse from the starter list, the reference,
clock, topic and credits, the artwork in its box, the buttons with their captions inside
them and EXIT dark red with white text. Enter ends the program and the list is untouched.

The screenshots are kept as build/screenshots/main-window.png (scale 1) and
main-window-scale2.png."""

from desktop_session import (CAPTION, CONTROLS, WINDOW_SIZE, Image, Program, Xvfb, check, dark,
                             install_program, main, near, scaled, screenshot_dir, text_fits,
                             wait_until_drawn)

RED, WHITE, DARK_RED = (255, 0, 0), (255, 255, 255), (192, 0, 0)


def check_window(image, scale, artwork, name):
    width, height = WINDOW_SIZE
    check((image.width, image.height) == (width * scale, height * scale),
          f"{name}: the window is {image.width}x{image.height}, "
          f"expected {width * scale}x{height * scale}")

    banner = (0, 2 * scale, int(width * scale * 0.6), 22 * scale)
    check(image.share(banner, lambda c: near(c, RED, 8)) > 0.6,
          f"{name}: the banner's band is not red across the top")
    check(image.share(banner, lambda c: near(c, WHITE, 40)) > 0.08,
          f"{name}: the banner has no white text")

    exit_face = scaled(CONTROLS["Command2"], scale, inset=4 * scale)
    check(image.share(exit_face, lambda c: near(c, DARK_RED, 12)) > 0.5,
          f"{name}: EXIT is not dark red")
    check(image.share(exit_face, lambda c: near(c, WHITE, 40)) > 0.05,
          f"{name}: EXIT's caption is not white on its face")

    for control in ("txtcalendar", "Info", "Topic", "Credits", "frmAbout", "GotoEdit",
                    "Command1"):
        check(image.share(scaled(CONTROLS[control], scale), dark) > 0.01,
              f"{name}: {control} shows no text")
    # The clock sits centred in its label, which the reference overlaps on its left.
    left, top, w, h = CONTROLS["time"]
    check(image.share(scaled((left + w // 3, top, w // 3, h), scale), dark) > 0.02,
          f"{name}: the clock shows no time")

    # A caption too big for its button would touch the button's edge.
    for button in ("frmAbout", "GotoEdit", "Command1"):
        check(text_fits(image, scaled(CONTROLS[button], scale), scale),
              f"{name}: {button}'s caption does not fit its button")

    # The artwork is drawn from the box's top-left corner and cut off by the box. At
    # scale 1 it must be pixel for pixel the picture; scaled up, Qt smooths it, so there
    # the average colour of each 8 x 8 block of the picture is compared.
    left, top, w, h = scaled(CONTROLS["Picture1"], scale)
    block = 1 if scale == 1 else 8
    tolerance = 6 if scale == 1 else 24
    mismatches = total = 0
    for y in range(0, h // scale - block + 1, block):
        for x in range(0, w // scale - block + 1, block):
            total += 1
            shown = average(image, left + x * scale, top + y * scale, block * scale)
            drawn = average(artwork, x, y, block)
            if not near(shown, drawn, tolerance):
                mismatches += 1
    check(mismatches <= total * 0.02,
          f"{name}: {mismatches} of {total} artwork blocks differ from resources/artwork.png")


def average(image, left, top, size):
    colours = [c for _, _, c in image.region(left, top, size, size)]
    return tuple(sum(c[i] for c in colours) / len(colours) for i in range(3))


def test(args, scratch):
    launcher, data = install_program(args, scratch)
    starter = data.read_bytes()
    artwork = Image(args.source_dir / "resources" / "artwork.png")

    for scale, name in ((1, "main-window.png"), (2, "main-window-scale2.png")):
        shot = screenshot_dir(args) / name
        with Xvfb() as xvfb, Program(xvfb, [launcher], cwd=scratch,
                                     QT_SCALE_FACTOR=scale) as program:
            window = program.wait_for_window()
            image = wait_until_drawn(xvfb, window, shot, scale=scale)
            title = xvfb.xdotool("getwindowname", window).stdout.rstrip("\n")
            check(title == CAPTION, f"the caption is {title!r}")
            check_window(image, scale, artwork, name)
            program.exit_with_enter(window)
    check(data.read_bytes() == starter, "showing a verse changed the list")


if __name__ == "__main__":
    main(test)
