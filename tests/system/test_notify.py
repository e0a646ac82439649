#!/usr/bin/env python3
"""--notify of the installed program shows the picked verse through the desktop's
notification service, as a private session bus with a minimal listener receives it, and
names its icon by the name the install gave it in the icon theme; the program run from
its build tree names its icon file by URI. A bus without the service gives a one-line
reason and status 1. --verse of the same program runs with no display at all.

Every bus here is a private one that starts no service of the machine's: a notification
daemon installed on it (dunst, say) would otherwise be started by the bus at the first
request, and answer instead of the listener, or fail for want of a display."""

import json
import os
import struct
from pathlib import Path
from urllib.parse import unquote, urlparse

from desktop_session import APP_ID, check, install, main, run


def record(book, chapter, verse, text, topic, hidden=0):
    def field(value, width):
        return value.encode("cp1252")[:width].ljust(width, b" ")
    return (struct.pack("<h", hidden) + field(book, 15) + struct.pack("<hh", chapter, verse)
            + field(text, 400) + field(topic, 50))


def no_display():
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
    return env


def private_bus(scratch):
    """dbus-run-session on a bus of the test's own: it looks for services to start only in
    an empty folder of its own, never in the machine's."""
    services = scratch / "bus-services"
    services.mkdir(exist_ok=True)
    config = scratch / "private-session.conf"
    config.write_text(
        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
        f"<servicedir>{services}</servicedir>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
    return ["dbus-run-session", f"--config-file={config}", "--"]


def test(args, scratch):
    bus = private_bus(scratch)
    prefix = scratch / "prefix"
    install(args, prefix, components=["program", "desktop"])
    program = prefix / "lib" / "morningquill"
    (program / "Pellan.Dat").write_bytes(
        record("John", 3, 16, "For God so loved the world", "Love")
        + record("Micah", 6, 8, "do justly, & love <mercy>", "Walk"))
    launcher = str(prefix / "bin" / "morningquill")
    listener = Path(__file__).with_name("notify_listener.py")
    # python3-dbus and python3-gi are the system's Python packages.
    python = "/usr/bin/python3"

    done = run([*bus, python, listener, "--markup", "--",
                launcher, "--notify", "--topic", "walk"], env=no_display())
    outcome = json.loads(done.stdout.strip().splitlines()[-1])
    check(outcome["status"] == 0, f"--notify ended with {outcome['status']}: {outcome['stderr']}")
    check(outcome["stdout"] == "" and outcome["stderr"] == "", f"--notify printed {outcome}")
    check(len(outcome["notifications"]) == 1, f"the service got {outcome['notifications']}")
    shown = outcome["notifications"][0]
    check(shown["app_name"] == "Morningquill", f"the notification came from {shown['app_name']}")
    check(shown["app_icon"] == APP_ID, f"the notification's icon is {shown['app_icon']}")
    check(shown["summary"] == "Micah 6:8 (Walk)", f"the summary is {shown['summary']!r}")
    # The service takes markup, so the verse's own < > & are escaped.
    check(shown["body"] == "do justly, &amp; love &lt;mercy&gt;", f"the body is {shown['body']!r}")
    check(shown["hints"].get("desktop-entry") == APP_ID, f"the hints are {shown['hints']}")

    done = run([*bus, python, listener, "--",
                launcher, "--notify", "--topic", "walk"], env=no_display())
    outcome = json.loads(done.stdout.strip().splitlines()[-1])
    check(outcome["notifications"][0]["body"] == "do justly, & love <mercy>",
          f"a service without markup got {outcome['notifications']}")

    # The build tree's program, with the list the build put beside it.
    built = args.build_dir / "src" / "morningquill"
    done = run([*bus, python, listener, "--", str(built), "--notify"], env=no_display())
    outcome = json.loads(done.stdout.strip().splitlines()[-1])
    check(outcome["status"] == 0, f"--notify from the build tree ended with {outcome['status']}: {outcome['stderr']}")
    icon = urlparse(outcome["notifications"][0]["app_icon"])
    check(icon.scheme == "file" and Path(unquote(icon.path)).is_file()
          and Path(unquote(icon.path)).parent == built.parent.resolve(),
          f"from the build tree the notification's icon is {outcome['notifications'][0]['app_icon']!r}")

    done = run([*bus, launcher, "--notify"], env=no_display(), expect=1)
    # The private bus daemon may say things of its own on the same stream.
    lines = [line for line in done.stderr.strip().splitlines() if not line.startswith("dbus-daemon")]
    check(len(lines) == 1 and lines[0].startswith("morningquill: "),
          f"without a notification service the program said {done.stderr!r}")

    done = run([launcher, "--verse", "--topic", "LOVE"], env=no_display())
    check(done.stdout == "For God so loved the world\n\u2014 John 3:16 (Love)\n",
          f"--verse printed {done.stdout!r}")


if __name__ == "__main__":
    main(test)
