#!/usr/bin/env python3
"""A minimal desktop notification service for tests. Run inside a private session bus
(dbus-run-session): it takes the name org.freedesktop.Notifications, runs the command
given after --, and prints one JSON object: the command's exit status and output, and
every Notify call it received.

  notify_listener.py [--markup] -- COMMAND...
"""

import json
import subprocess
import sys
import threading

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus, markup):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.markup = markup
        self.received = []

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body", "body-markup"] if self.markup else ["body"]

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.received.append({"app_name": str(app_name), "replaces_id": int(replaces_id),
                              "app_icon": str(app_icon), "summary": str(summary),
                              "body": str(body), "actions": [str(a) for a in actions],
                              "hints": {str(k): str(v) for k, v in hints.items()},
                              "timeout": int(timeout)})
        return len(self.received)

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("listener", "morningquill-tests", "1", "1.2")


def main():
    split = sys.argv.index("--")
    markup = "--markup" in sys.argv[1:split]
    command = sys.argv[split + 1:]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    service = Notifications(bus, markup)
    loop = GLib.MainLoop()
    outcome = {}

    # The program's call must be answered while it runs, so it runs beside the loop.
    def run():
        done = subprocess.run(command, capture_output=True, text=True, timeout=60)
        outcome.update(status=done.returncode, stdout=done.stdout, stderr=done.stderr)
        GLib.idle_add(loop.quit)

    threading.Thread(target=run, daemon=True).start()
    loop.run()
    del name
    outcome["notifications"] = service.received
    print(json.dumps(outcome))


if __name__ == "__main__":
    main()
