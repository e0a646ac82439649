#!/usr/bin/env python3
"""scripts/autostart on, through the installed program's --autostart, writes an XDG
autostart entry that starts the installed launcher by its absolute path, and the entry
really starts the program; off removes it. The entry goes to $XDG_CONFIG_HOME/autostart,
or ~/.config/autostart when that is unset or not an absolute path."""

import os
import shlex

from desktop_session import APP_ID, Failure, Program, Xvfb, check, install, main, run


def autostart(args, word, scratch, *options, expect=0, **env):
    full = {k: v for k, v in os.environ.items() if k not in ("PREFIX", "XDG_CONFIG_HOME")}
    full.update(HOME=str(scratch / "home"), **env)
    return run([args.source_dir / "scripts" / "autostart", word, *options], env=full, expect=expect,
               cwd=scratch)


def exec_line(entry):
    for line in entry.read_text().splitlines():
        if line.startswith("Exec="):
            return shlex.split(line[len("Exec="):])
    raise Failure(f"{entry} has no Exec line")


def test(args, scratch):
    prefix = scratch / "prefix"
    install(args, prefix, components=["program", "starterlist"])
    config = scratch / "config"
    entry = config / "autostart" / f"{APP_ID}.desktop"

    # A relative PREFIX still gives an absolute Exec, since login has no current folder.
    autostart(args, "on", scratch, PREFIX="prefix", XDG_CONFIG_HOME=str(config))
    check(entry.is_file(), f"autostart on wrote no {entry}")
    run(["desktop-file-validate", entry])
    text = entry.read_text()
    for line in ("[Desktop Entry]", "Type=Application", "X-GNOME-Autostart-enabled=true"):
        check(line in text.splitlines(), f"the autostart entry lacks {line}:\n{text}")
    command = exec_line(entry)
    check(command == [str(prefix / "bin" / "morningquill")],
          f"the autostart entry starts {command}")

    # What the session would start at login.
    with Xvfb() as xvfb, Program(xvfb, command, cwd="/") as program:
        window = program.wait_for_window()
        program.press(window, "Return")
        check(program.wait_for_exit() == 0, "the program started at login did not end cleanly")

    autostart(args, "on", scratch, "--notify", PREFIX=str(prefix), XDG_CONFIG_HOME=str(config))
    run(["desktop-file-validate", entry])
    check(exec_line(entry) == command + ["--notify"],
          f"autostart on --notify starts {exec_line(entry)}")
    autostart(args, "on", scratch, "--verse", PREFIX=str(prefix), XDG_CONFIG_HOME=str(config), expect=2)

    autostart(args, "on", scratch, PREFIX=str(prefix), XDG_CONFIG_HOME=str(config))
    check(exec_line(entry) == command, "a second autostart on changed the entry")
    check(sorted(os.listdir(entry.parent)) == [entry.name], "autostart on left other files")

    autostart(args, "off", scratch, PREFIX=str(prefix), XDG_CONFIG_HOME=str(config))
    check(not entry.exists(), "autostart off left the entry")
    autostart(args, "off", scratch, PREFIX=str(prefix), XDG_CONFIG_HOME=str(config))

    # A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
    home_entry = scratch / "home" / ".config" / "autostart" / f"{APP_ID}.desktop"
    autostart(args, "on", scratch, PREFIX=str(prefix), XDG_CONFIG_HOME="relative/config")
    check(home_entry.is_file(), "with a relative XDG_CONFIG_HOME the entry is not in ~/.config")
    autostart(args, "off", scratch, PREFIX=str(prefix), XDG_CONFIG_HOME="")
    check(not home_entry.exists(), "autostart off left the entry in ~/.config")

    # Nothing to start: a clear refusal and no entry.
    refused = autostart(args, "on", scratch, expect=1, PREFIX=str(scratch / "nowhere"),
                        XDG_CONFIG_HOME=str(config))
    check("not installed" in refused.stderr, f"no clear message: {refused.stderr}")
    check(not entry.exists(), "autostart on without an install wrote an entry")
    autostart(args, "sideways", scratch, expect=2, PREFIX=str(prefix), XDG_CONFIG_HOME=str(config))

    # Uninstalling takes the login entry of that install with it.
    autostart(args, "on", scratch, PREFIX=str(prefix), XDG_CONFIG_HOME=str(config))
    run([args.source_dir / "scripts" / "uninstall"],
        env=dict(os.environ, PREFIX=str(prefix), BUILD_DIR=str(args.build_dir),
                 HOME=str(scratch / "home"), XDG_CONFIG_HOME=str(config)))
    check(not entry.exists(), "uninstall left the login entry of the removed program")


if __name__ == "__main__":
    main(test)
