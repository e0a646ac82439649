#!/usr/bin/env python3
"""The Debian package as a user gets it. As root: scripts/package builds it (lintian clean
but for what the README explains) and apt installs it; then a new user of the machine
starts the windows, which start with the starter list copied into the user's
~/.local/share/morningquill and whose editor sorts it, and `morningquill --verse` prints a
verse of it. Nothing under /usr changes meanwhile. Root is a user like any other: its
first `morningquill --verse` makes root's own list in root's data folder.
apt remove and apt purge take the program away and leave the user's list as it was.

The test needs root and apt, and skips with the reason without them. It removes the
package and the user it made at the end, and never touches a Morningquill package that
was installed before it ran."""

import fcntl
import hashlib
import os
import pwd
import shutil
import subprocess
import time
from pathlib import Path

from desktop_session import (CAPTION, CONTROLS, EDITOR_CAPTION, RECORD_SIZE, Failure, Program, Skip, Xvfb,
                             check, main, run, screenshot_dir, wait_until_drawn)
from test_editor_window import EDITOR

PACKAGE = "morningquill"
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600"]
# Left while the package the test installed is on the machine, so that a run stopped in
# the middle is cleaned up by the next one rather than taken for an install of the admin's.
MARKER = Path("/var/tmp/morningquill-package-test.installed")
USER_COMMENT = "Morningquill test"


def installed():
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True, text=True)
    return status.returncode == 0 and "installed" in status.stdout.split()


def apt(*words):
    run(APT + list(words), timeout=900, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def package_files():
    """Every file the package put under /usr, with its bytes' digest and its times."""
    listed = run(["dpkg-query", "-L", PACKAGE]).stdout.split("\n")
    files = {}
    for name in listed:
        path = Path(name)
        if name and path.is_file() and not path.is_symlink():
            state = path.stat()
            files[name] = (hashlib.sha256(path.read_bytes()).hexdigest(), state.st_mtime_ns, state.st_mode)
    return files


def folders_of_the_program():
    """What lies in the package's own folders, whoever put it there."""
    program = Path(os.readlink("/usr/bin/morningquill"))
    folders = [(Path("/usr/bin") / program).resolve().parent, Path("/usr/share/morningquill")]
    return {str(folder): sorted(os.listdir(folder)) for folder in folders}


def books(data):
    return [data[i + 2:i + 17] for i in range(0, len(data), RECORD_SIZE)]


class User:
    """A new user of the machine, with a home of its own, gone when the block ends."""

    def __init__(self):
        self.name = f"mqtest{os.getpid()}"

    def __enter__(self):
        run(["useradd", "--create-home", "--shell", "/bin/sh", "--comment", USER_COMMENT, self.name])
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid, self.home = entry.pw_uid, entry.pw_gid, Path(entry.pw_dir)
        return self

    def __exit__(self, *exc):
        subprocess.run(["userdel", "--remove", self.name], capture_output=True)
        return False

    def command(self, *words, display=None):
        """The words run as this user, in a login's plain environment; setpriv runs the
        program in its own process, so a test that kills it kills the program."""
        env = [f"HOME={self.home}", f"USER={self.name}", f"LOGNAME={self.name}", "PATH=/usr/bin:/bin",
               "LANG=C.UTF-8"]
        if display:
            env += [f"DISPLAY={display}", "QT_QPA_PLATFORM=xcb"]
        return ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--init-groups", "--",
                "env", "-i", *env, *words]


def test(args, scratch):
    if os.geteuid() != 0:
        raise Skip("the package test installs the package for the whole machine and makes a user: "
                   "run it as root")
    for tool in ("apt-get", "dpkg-query", "useradd", "setpriv"):
        if shutil.which(tool) is None:
            raise Skip(f"{tool} is not on this machine")
    # One package test at a time on the machine, whichever work tree it runs from.
    lock = open("/run/lock/morningquill-package-test.lock", "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    # What a run stopped in the middle left: its users and its package.
    for entry in pwd.getpwall():
        if entry.pw_gecos == USER_COMMENT and entry.pw_name.startswith("mqtest"):
            subprocess.run(["userdel", "--remove", entry.pw_name], capture_output=True)
    if installed() and MARKER.exists():
        apt("purge", PACKAGE)
    MARKER.unlink(missing_ok=True)
    if installed():
        raise Skip("a Morningquill package is installed on this machine already; the test would "
                   "replace and remove it")

    out = scratch / "out"
    out.mkdir()
    run([args.source_dir / "scripts" / "package"], cwd=out, timeout=1200)
    debs = list(out.glob("morningquill_*_*.deb"))
    check(len(debs) == 1, f"scripts/package made {[d.name for d in debs]}")
    deb = debs[0]

    try:
        MARKER.touch()
        apt("install", str(deb.resolve()))
        check(installed(), "apt install did not install the package")
        check(Path("/usr/bin/morningquill").exists(), "the package has no /usr/bin/morningquill")
        starter = Path("/usr/share/morningquill/Pellan.Dat").read_bytes()
        files, folders = package_files(), folders_of_the_program()
        with User() as user:
            exercise(args, scratch, user, starter)
            check(package_files() == files, "a file of the package under /usr changed")
            check(folders_of_the_program() == folders,
                  f"the program's folders under /usr changed: {folders_of_the_program()}")
            owned = run(["find", "/usr", "-xdev", "-user", user.name]).stdout.split()
            check(not owned, f"the user's run left files under /usr: {owned}")

            # Root is a user like any other: its list goes to its own data folder.
            root_home = scratch / "root-home"
            root_home.mkdir()
            printed = run(["/usr/bin/morningquill", "--verse"],
                          env={"HOME": str(root_home), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"})
            check("\u2014 " in printed.stdout, f"root's --verse printed {printed.stdout!r}")
            check((root_home / ".local/share/morningquill/Pellan.Dat").read_bytes() == starter,
                  "root's list is not the starter list in root's data folder")
            check(package_files() == files and folders_of_the_program() == folders,
                  "root's run changed the package's files")

            # Neither remove nor purge takes the user's list.
            own = user.home / ".local/share/morningquill/Pellan.Dat"
            kept = own.read_bytes()
            apt("remove", PACKAGE)
            check(not installed() and not Path("/usr/bin/morningquill").exists(), "apt remove left the program")
            check(own.read_bytes() == kept, "apt remove changed the user's list")
            apt("install", str(deb.resolve()))
            check(own.read_bytes() == kept, "installing again changed the user's list")
            apt("purge", PACKAGE)
            check(not installed() and not Path("/usr/share/morningquill").exists(), "apt purge left the package's files")
            check(own.read_bytes() == kept, "apt purge changed the user's list")
    finally:
        if installed():
            subprocess.run(APT + ["purge", PACKAGE], capture_output=True, timeout=900,
                           env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        if not installed():
            MARKER.unlink(missing_ok=True)


def exercise(args, scratch, user, starter):
    """The user's first start in the windows, which sort the list; then a verse in the
    terminal from the same list."""
    data = user.home / ".local/share/morningquill"
    listed = data / "Pellan.Dat"
    with Xvfb() as xvfb, Program(xvfb, user.command("morningquill", display=xvfb.display), cwd="/") as program:
        window = program.wait_for_window()
        wait_until_drawn(xvfb, window, screenshot_dir(args) / "package-main-window.png")
        check(listed.read_bytes() == starter, f"the windows did not start with the starter list in {listed}")
        check(listed.stat().st_uid == user.uid, f"{listed} does not belong to the user")
        program.click(window, CONTROLS["GotoEdit"])
        editor = program.wait_for_window(EDITOR_CAPTION)
        program.wait_for_window_gone(CAPTION)
        program.click(editor, EDITOR["Sort_Book"])
        deadline = time.monotonic() + 20
        while books(listed.read_bytes()) != sorted(books(starter)):
            if time.monotonic() > deadline:
                raise Failure(f"Sort Book did not sort {listed}\n{program.output()}")
            time.sleep(0.1)
        check((data / "Tmp.Tmp").read_bytes() == listed.read_bytes(), "the sort left no Tmp.Tmp beside the list")
        program.click(editor, EDITOR["ExitButton"])
        program.exit_with_enter(program.wait_for_window())
    check(sorted(os.listdir(data)) == [".Pellan.lock", "Pellan.Dat", "Tmp.Tmp"],
          f"the user's data folder holds {sorted(os.listdir(data))}")

    printed = run(user.command("morningquill", "--verse"), cwd="/")
    lines = printed.stdout.rstrip("\n").split("\n")
    check(len(lines) >= 2 and lines[-1].startswith("\u2014 "), f"--verse printed {printed.stdout!r}")
    texts = [starter[i + 21:i + 421].decode("cp1252") for i in range(0, len(starter), RECORD_SIZE)]
    check(any(" ".join(lines[:-1]) in " ".join(text.split()) for text in texts),
          f"--verse printed no verse of the starter list: {printed.stdout!r}")


if __name__ == "__main__":
    main(test)
