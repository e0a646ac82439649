#!/usr/bin/env python3
"""Two copies of the installed program on one list, as when it starts at login and again
from the menu. Copy A opens the editor; copy B's Edit then shows that the list is open
for editing in another window and stays on B's main window. A adds a verse and returns;
now B may edit, and A's verse is in the list B shows and on disk. Both copies ignore
SIGXFSZ, so a file-size limit makes a save fail with a message instead of ending them."""

import time

from desktop_session import (CAPTION, CONTROLS, EDITOR_CAPTION, RECORD_SIZE, Failure, Program, Xvfb,
                             check, install_program, main)

BOOK_FIELD = (16, 168, 137, 24)
ADD = (24, 232, 57, 25)
RETURN = (448, 232, 97, 73)
SIGXFSZ = 25


def window_of(program, caption, timeout=30):
    """The visible window of this process with the caption, waited for."""
    pattern = "^" + "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in caption) + "$"
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = program.xvfb.xdotool("search", "--all", "--onlyvisible", "--pid", str(program.process.pid),
                                     "--name", pattern, expect=None).stdout.split()
        if found:
            return found[0]
        if program.process.poll() is not None:
            raise Failure(f"the program ended with {program.process.returncode}\n{program.output()}")
        time.sleep(0.1)
    raise Failure(f"no window {caption!r} of process {program.process.pid} within {timeout} s\n"
                  f"{program.output()}")


def click(program, window, rect):
    """Raises the window first: with no window manager the two copies' windows overlap."""
    program.xvfb.xdotool("windowraise", window, expect=None)
    program.click(window, rect)


def visible_windows(program):
    found = program.xvfb.xdotool("search", "--all", "--onlyvisible", "--pid", str(program.process.pid),
                                 "--name", ".", expect=None).stdout.split()
    return [program.xvfb.xdotool("getwindowname", w).stdout.rstrip("\n") for w in found]


def ignores_sigxfsz(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("SigIgn:"):
                return bool(int(line.split()[1], 16) & (1 << (SIGXFSZ - 1)))
    return False


def test(args, scratch):
    launcher, data = install_program(args, scratch)
    starter = data.read_bytes()

    with Xvfb() as xvfb, Program(xvfb, [launcher], cwd=scratch) as a:
        main_a = window_of(a, CAPTION)
        check(ignores_sigxfsz(a.process.pid), "the program does not ignore SIGXFSZ")
        click(a, main_a, CONTROLS["GotoEdit"])
        editor_a = window_of(a, EDITOR_CAPTION)

        with Program(xvfb, [launcher], cwd=scratch) as b:
            main_b = window_of(b, CAPTION)
            click(b, main_b, CONTROLS["GotoEdit"])
            box = window_of(b, "Orvane")
            time.sleep(0.5)
            check(EDITOR_CAPTION not in visible_windows(b),
                  f"the second copy opened the editor: {visible_windows(b)}")
            b.press(box, "Return")
            deadline = time.monotonic() + 20
            while "Orvane" in visible_windows(b):
                check(time.monotonic() < deadline, "the message box stayed open")
                time.sleep(0.1)
            check(CAPTION in visible_windows(b), "the second copy left its main window")

            # A adds a verse while B waits on its main window.
            click(a, editor_a, BOOK_FIELD)
            xvfb.xdotool("type", "--delay", "20", "Micah")
            click(a, editor_a, ADD)
            deadline = time.monotonic() + 20
            while len(data.read_bytes()) != len(starter) + RECORD_SIZE:
                check(time.monotonic() < deadline, "the added verse did not reach the list")
                time.sleep(0.1)
            click(a, editor_a, RETURN)
            window_of(a, CAPTION)

            # Now B may edit, and it sees A's verse.
            click(b, main_b, CONTROLS["GotoEdit"])
            editor_b = window_of(b, EDITOR_CAPTION)
            click(b, editor_b, RETURN)
            b.exit_with_enter(window_of(b, CAPTION))
        a.exit_with_enter(window_of(a, CAPTION))

    after = data.read_bytes()
    check(len(after) == len(starter) + RECORD_SIZE, "the list does not hold one verse more")
    check(b"Micah" in after, "the verse the first copy added is not in the list")
    records = {after[i:i + RECORD_SIZE] for i in range(0, len(after), RECORD_SIZE)}
    check(all(starter[i:i + RECORD_SIZE] in records for i in range(0, len(starter), RECORD_SIZE)),
          "a verse of the list was lost")


if __name__ == "__main__":
    main(test)
