#!/usr/bin/env python3
"""One list on two computers, kept in step by Syncthing, as the README's "One list on several
computers" shows: two Syncthing instances on this machine, each with a home of its own,
share a folder over loopback only. A's list reaches B; a verse added on A with
--list FILE arrives on B, where MORNINGQUILL_LIST=FILE --verse prints it. Then, while B's
editor has the list open, another verse added on A arrives: B's next Add is refused and
the list read again, so the arrival is not lost, and B's Add that follows keeps both and
goes back to A. The files kept beside the list stay out of the sync through .stignore, as
the README says."""

import json
import os
import shutil
import socket
import subprocess
import time
import urllib.error
import urllib.request
from xml.etree import ElementTree

from desktop_session import (CONTROLS, EDITOR_CAPTION, RECORD_SIZE, Failure, Program, Skip, Xvfb, check,
                             install_program, main, run, stop_process)
from test_editor_window import EDITOR
from test_two_copies import click, window_of

FOLDER_ID = "morningquill"
API_KEY = "morningquill-test-key"
# What the README tells users to keep out of the sync: the files the program keeps beside
# the list are each computer's own.
IGNORED = "Tmp.Tmp\nPellan.pdf\n.Pellan.lock\n.Pellan.Dat.new\n"
SYNC_TIMEOUT = 60


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Syncthing:
    """One instance with its home and its shared folder, listening on loopback only."""

    def __init__(self, name, scratch):
        self.name = name
        self.home = scratch / name / "syncthing"
        self.folder = scratch / name / "Sync"
        self.folder.mkdir(parents=True)
        (self.folder / ".stignore").write_text(IGNORED)
        self.port = free_port()
        self.gui_port = free_port()
        self.log = scratch / name / "syncthing.log"
        self.process = None
        run(["syncthing", "generate", f"--home={self.home}", "--no-default-folder", "--skip-port-probing"],
            env=self.env())
        self.device = run(["syncthing", "serve", f"--home={self.home}", "--device-id"],
                          env=self.env()).stdout.strip()

    def env(self):
        env = dict(os.environ, STNODEFAULTFOLDER="1", STNOUPGRADE="1", HOME=str(self.home.parent))
        env.pop("all_proxy", None)
        return env

    def configure(self, other):
        """Knows the other instance at its loopback address and shares the folder with it;
        no discovery, relays, NAT traversal or reports, so nothing leaves the machine."""
        path = self.home / "config.xml"
        tree = ElementTree.parse(path)
        root = tree.getroot()
        for device in root.findall("device"):
            device.find("address").text = f"tcp://127.0.0.1:{self.port}"
        peer = ElementTree.SubElement(root, "device", id=other.device, name=other.name, compression="metadata")
        ElementTree.SubElement(peer, "address").text = f"tcp://127.0.0.1:{other.port}"
        gui = root.find("gui")
        gui.find("address").text = f"127.0.0.1:{self.gui_port}"
        gui.find("apikey").text = API_KEY
        options = root.find("options")
        settings = {"listenAddress": f"tcp://127.0.0.1:{self.port}", "globalAnnounceEnabled": "false",
                    "localAnnounceEnabled": "false", "relaysEnabled": "false", "natEnabled": "false",
                    "startBrowser": "false", "urAccepted": "-1", "autoUpgradeIntervalH": "0",
                    "crashReportingEnabled": "false", "reconnectionIntervalS": "1",
                    "stunKeepaliveStartS": "0"}
        for key, value in settings.items():
            element = options.find(key)
            if element is None:
                element = ElementTree.SubElement(options, key)
            element.text = value
        folder = ElementTree.SubElement(root, "folder", id=FOLDER_ID, label="Morningquill", path=str(self.folder),
                                        type="sendreceive", rescanIntervalS="3600", fsWatcherEnabled="true",
                                        fsWatcherDelayS="1")
        for device in (self.device, other.device):
            ElementTree.SubElement(folder, "device", id=device)
        tree.write(path)

    def start(self):
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                ["syncthing", "serve", f"--home={self.home}", "--no-browser", "--no-restart", "--no-upgrade"],
                env=self.env(), stdout=log, stderr=subprocess.STDOUT)

    def stop(self):
        stop_process(self.process, timeout=20)

    def request(self, path, method="GET"):
        call = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}", method=method,
                                      headers={"X-API-Key": API_KEY})
        # The proxies of the environment have no business with a loopback address.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(call, timeout=10) as answer:
            body = answer.read()
        return json.loads(body) if body else None

    def wait_until_connected(self, other, timeout=SYNC_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                raise Failure(f"Syncthing {self.name} ended with {self.process.returncode}\n{self.output()}")
            try:
                connections = self.request("/rest/system/connections")["connections"]
                if connections.get(other.device, {}).get("connected"):
                    return
            except (urllib.error.URLError, ConnectionError, OSError):
                pass
            if time.monotonic() > deadline:
                raise Failure(f"Syncthing {self.name} did not connect to {other.name} within {timeout} s\n"
                              f"{self.output()}")
            time.sleep(0.2)

    def scan(self):
        """Looks at the folder now rather than when its watcher next reports."""
        self.request(f"/rest/db/scan?folder={FOLDER_ID}", method="POST")

    def output(self):
        return self.log.read_text(errors="replace") if self.log.exists() else ""


def wait_for_bytes(path, expected, what, instances, timeout=SYNC_TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        try:
            if path.read_bytes() == expected:
                return
        except OSError:
            pass
        if time.monotonic() > deadline:
            logs = "\n".join(f"--- Syncthing {i.name}:\n{i.output()[-3000:]}" for i in instances)
            raise Failure(f"{what} did not arrive within {timeout} seconds\n{logs}")
        time.sleep(0.2)


def records(data):
    return [data[i:i + RECORD_SIZE] for i in range(0, len(data), RECORD_SIZE)]


def books(data):
    return [record[2:17].rstrip(b" ").decode("cp1252") for record in records(data)]


def add_with_import(launcher, listed, scratch, book, topic):
    csv = scratch / f"{book}.csv"
    csv.write_text(f"book,chapter,verse,text,topic\r\n{book},1,1,A verse from {book},{topic}\r\n")
    run([launcher, "--list", listed, "--import", csv])


def test(args, scratch):
    if shutil.which("syncthing") is None:
        raise Skip("syncthing is not installed (package syncthing, which scripts/setup installs)")
    launcher, installed = install_program(args, scratch)
    starter = installed.read_bytes()

    a, b = Syncthing("A", scratch), Syncthing("B", scratch)
    a.configure(b)
    b.configure(a)
    list_a, list_b = a.folder / "Pellan.Dat", b.folder / "Pellan.Dat"
    list_a.write_bytes(starter)
    try:
        a.start()
        b.start()
        a.wait_until_connected(b)
        b.wait_until_connected(a)
        wait_for_bytes(list_b, starter, "A's list on B", (a, b))

        # A verse added on one computer is there on the other.
        add_with_import(launcher, list_a, scratch, "Jonah", "Mercy")
        a.scan()
        wait_for_bytes(list_b, list_a.read_bytes(), "the verse added on A", (a, b))
        printed = run([launcher, "--verse", "--topic", "mercy"],
                      env=dict(os.environ, MORNINGQUILL_LIST=str(list_b)), cwd=scratch)
        check("A verse from Jonah" in printed.stdout and "Jonah 1:1 (Mercy)" in printed.stdout,
              f"B does not print the verse added on A:\n{printed.stdout}{printed.stderr}")

        with Xvfb() as xvfb, Program(xvfb, [launcher, "--list", list_b], cwd=scratch) as editing:
            main_window = window_of(editing, " Morningquill  v1.1  32bit")
            click(editing, main_window, CONTROLS["GotoEdit"])
            editor = window_of(editing, EDITOR_CAPTION)

            # Meanwhile A adds a verse, and Syncthing puts A's new list in place on B.
            add_with_import(launcher, list_a, scratch, "Habakkuk", "Faith")
            a.scan()
            arrived = list_a.read_bytes()
            wait_for_bytes(list_b, arrived, "the verse added on A while B edits", (a, b))

            # B's Add would build on the list it read before: it is refused and the list
            # read again, and the book typed stays in the field.
            click(editing, editor, EDITOR["Fieldboxes1"])
            xvfb.xdotool("type", "--delay", "20", "Nahum")
            click(editing, editor, EDITOR["AddRecord"])
            box = window_of(editing, "Orvane")
            check(list_b.read_bytes() == arrived, "B's Add wrote over the list that arrived from A")
            editing.press(box, "Return")
            deadline = time.monotonic() + 20
            while editing.windows("Orvane"):
                check(time.monotonic() < deadline, "the message box stayed open")
                time.sleep(0.1)

            # Now the Add builds on the list as it arrived, and keeps both verses.
            click(editing, editor, EDITOR["AddRecord"])
            deadline = time.monotonic() + 20
            while len(list_b.read_bytes()) != len(arrived) + RECORD_SIZE:
                check(time.monotonic() < deadline, "B's second Add did not reach the list")
                time.sleep(0.1)
            click(editing, editor, EDITOR["ExitButton"])
            editing.exit_with_enter(window_of(editing, " Morningquill  v1.1  32bit"))

        b.scan()
        final = list_b.read_bytes()
        wait_for_bytes(list_a, final, "B's verse on A", (a, b))
        check(sorted(books(final)) == sorted(books(starter) + ["Jonah", "Habakkuk", "Nahum"]),
              f"the list on both computers holds {sorted(books(final))}")
        check(not list(a.folder.glob("*sync-conflict*")) and not list(b.folder.glob("*sync-conflict*")),
              "Syncthing found the two lists in conflict")
    finally:
        a.stop()
        b.stop()


if __name__ == "__main__":
    main(test)
