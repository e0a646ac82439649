#!/usr/bin/env python3
"""The installed desktop entry and the window it starts belong together: the program,
started by the entry's Exec line, maps its window with the window class the entry names
as StartupWMClass, so a dock groups the window with its launcher."""

import re
import shlex

from desktop_session import APP_ID, Program, Xvfb, check, install, main, run


def entry_value(entry, key):
    found = re.search(rf"^{key}=(.*)$", entry, re.MULTILINE)
    check(found is not None, f"the desktop entry has no {key}:\n{entry}")
    return found.group(1)


def test(args, scratch):
    prefix = scratch / "prefix"
    install(args, prefix)
    entry = (prefix / "share" / "applications" / f"{APP_ID}.desktop").read_text()
    wm_class = entry_value(entry, "StartupWMClass")
    command = shlex.split(entry_value(entry, "Exec"))

    home = scratch / "home"
    home.mkdir()
    with Xvfb() as xvfb, Program(xvfb, command, cwd=home) as program:
        window = program.wait_for_window()
        said = run(["xprop", "-id", window, "WM_CLASS"], env=xvfb.env()).stdout
        # WM_CLASS(STRING) = "instance", "class"
        names = re.findall(r'"([^"]*)"', said)
        check(len(names) == 2, f"xprop gave no instance and class: {said!r}")
        check(names[1] == wm_class,
              f"the window's class is {names[1]!r}, the desktop entry's StartupWMClass {wm_class!r}")
        program.exit_with_enter(window)


if __name__ == "__main__":
    main(test)
