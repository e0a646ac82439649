#!/usr/bin/env python3
"""The first start in a folder without a list: the installed program, started through its
launcher from another folder, shows its window; Enter, with EXIT focused at start, ends it
with status 0, and it leaves the empty list it created in its own folder."""

import os

from desktop_session import Program, Xvfb, check, install, main, screenshot_dir, wait_until_drawn


def test(args, scratch):
    prefix = scratch / "prefix"
    # The program alone, without the starter list, so the folder has no Pellan.Dat.
    install(args, prefix, components=["program"])
    launcher = prefix / "bin" / "morningquill"
    folder = launcher.resolve().parent
    check(launcher.is_symlink(), f"{launcher} is not a link to the program")
    check((folder / "pellan.wav").is_file(), "pellan.wav is not beside the program")
    check(not (folder / "Pellan.Dat").exists(), "the program-only install brought a list")

    elsewhere = scratch / "elsewhere"
    elsewhere.mkdir()
    with Xvfb() as xvfb, Program(xvfb, [launcher], cwd=elsewhere) as program:
        window = program.wait_for_window()
        wait_until_drawn(xvfb, window, screenshot_dir(args) / "first-start-empty-list.png")
        program.exit_with_enter(window)

    data = folder / "Pellan.Dat"
    check(data.is_file(), f"no Pellan.Dat in {folder}")
    check(data.stat().st_size == 0, f"Pellan.Dat holds {data.stat().st_size} bytes, not 0")
    check(not (elsewhere / "Pellan.Dat").exists() and not os.listdir(elsewhere),
          "the program wrote into the folder it was started from")


if __name__ == "__main__":
    main(test)
