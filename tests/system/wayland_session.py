"""A private Wayland session for the tests: weston on its headless backend with the pixman
renderer, so it draws into memory and weston-screenshooter can take its pictures, and a
seat of the test's own (headless_seat.so, built beside the tests) whose pointer and
keyboard the test drives through a Unix socket.

Every wait has a deadline, so a program that never shows its window makes the test fail
with a message instead of hanging.
"""

import os
import socket
import subprocess
import tempfile
import time
from pathlib import Path

from desktop_session import Failure, Image, Skip, run, stop_process

# Key and button codes of the Linux input layer, which the seat takes.
KEY_TAB, KEY_ENTER, KEY_LEFTSHIFT, KEY_SPACE, KEY_HOME = 15, 28, 42, 57, 102
BUTTON_LEFT = 272
OUTPUT_SIZE = (1024, 768)


def seat_module(args):
    module = args.build_dir / "tests" / "system" / "headless_seat.so"
    if not module.is_file():
        raise Skip(f"{module} was not built: the build found no libweston-10-dev, which "
                   f"scripts/setup installs")
    for program in ("weston", "weston-screenshooter"):
        if subprocess.run(["which", program], capture_output=True).returncode != 0:
            raise Skip(f"{program} is not installed (package weston, which scripts/setup installs)")
    return module


class Window:
    def __init__(self, line):
        x, y, width, height, self.title = line.split(" ", 4)
        self.rect = (int(x), int(y), int(width), int(height))


class Weston:
    """weston --backend=headless-backend.so with the test's seat, gone when the block ends."""

    def __init__(self, args, scratch):
        self.module = seat_module(args)
        self.runtime = scratch / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.socket_path = self.runtime / "seat"
        self.display = f"morningquill-test-{os.getpid()}"
        self.log_path = scratch / "weston.log"
        self.process = None
        self.connection = None

    def __enter__(self):
        env = self.env()
        env.pop("WAYLAND_DISPLAY", None)
        env["HEADLESS_SEAT_SOCKET"] = str(self.socket_path)
        width, height = OUTPUT_SIZE
        # Without the shell's fades and zooms a picture shows every window at once as it
        # stays; an idle time of 0 keeps the screen from locking in a slow test.
        config = self.runtime.parent / "weston.ini"
        config.write_text("[core]\nidle-time=0\n\n"
                          "[shell]\nstartup-animation=none\nanimation=none\nclose-animation=none\n"
                          "focus-animation=none\n\n"
                          "[keyboard]\nkeymap_layout=us\n")
        # --debug lets weston-screenshooter take pictures without a key binding.
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", f"--width={width}",
             f"--height={height}", f"--socket={self.display}", "--debug", f"--config={config}",
             f"--log={self.log_path}", f"--modules={self.module}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while True:
            if self.process.poll() is not None:
                raise Failure(f"weston ended with {self.process.returncode}\n{self.log()}")
            if self.socket_path.exists() and (self.runtime / self.display).exists():
                try:
                    self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    self.connection.settimeout(10)
                    self.connection.connect(str(self.socket_path))
                    break
                except OSError:
                    self.connection.close()
                    self.connection = None
            if time.monotonic() > deadline:
                self.__exit__(None, None, None)
                raise Failure(f"weston did not start within 30 seconds\n{self.log()}")
            time.sleep(0.1)
        self.replies = self.connection.makefile("r")
        return self

    def __exit__(self, *exc):
        if self.connection:
            self.connection.close()
        stop_process(self.process)
        return False

    def log(self):
        try:
            return self.log_path.read_text(errors="replace")
        except OSError:
            return ""

    def env(self, **extra):
        """The environment of a Wayland client of this session, and of no X display."""
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.update(XDG_RUNTIME_DIR=str(self.runtime), WAYLAND_DISPLAY=self.display,
                   QT_QPA_PLATFORM="wayland")
        # Under the sanitizers: what Mesa's EGL keeps to the end, which scripts/lsan.supp
        # names, is allocated in a driver built without frame pointers, so only the slow
        # unwinder sees the Mesa frames that the suppression matches.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        env.update({k: str(v) for k, v in extra.items()})
        return env

    def command(self, line):
        self.connection.sendall(line.encode() + b"\n")
        data = []
        while True:
            answer = self.replies.readline()
            if not answer:
                raise Failure(f"the seat closed its socket after {line!r}\n{self.log()}")
            answer = answer.rstrip("\n")
            if answer == "ok":
                return data
            if answer.startswith("error"):
                raise Failure(f"the seat refused {line!r}: {answer}")
            data.append(answer)

    def windows(self):
        return [Window(line) for line in self.command("windows") if line != "end"]

    def wait_for_window(self, title, program, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for window in self.windows():
                if window.title == title:
                    return window
            if program.poll() is not None:
                raise Failure(f"the program ended with {program.returncode} before the window "
                              f"{title!r} appeared")
            time.sleep(0.1)
        raise Failure(f"no window titled {title!r} within {timeout} seconds; there are "
                      f"{[w.title for w in self.windows()]}")

    def wait_for_window_gone(self, title, timeout=30):
        deadline = time.monotonic() + timeout
        while any(w.title == title for w in self.windows()):
            if time.monotonic() > deadline:
                raise Failure(f"the window {title!r} stayed open for {timeout} seconds")
            time.sleep(0.1)

    def click(self, x, y):
        self.command(f"move {x} {y}")
        self.command(f"press {BUTTON_LEFT}")

    def key(self, code):
        self.command(f"key {code}")

    def screenshot(self, path, rect=None):
        """The output's picture from weston-screenshooter, cut to `rect` (left, top, width,
        height in the output's pixels) when given, saved as `path`."""
        with tempfile.TemporaryDirectory() as folder:
            # It names its picture after the time, in the folder it runs in.
            run(["weston-screenshooter"], env=self.env(), cwd=folder, timeout=60)
            pictures = list(Path(folder).glob("*.png"))
            if len(pictures) != 1:
                raise Failure(f"weston-screenshooter left {len(pictures)} pictures")
            command = ["convert", str(pictures[0])]
            if rect:
                left, top, width, height = rect
                command += ["-crop", f"{width}x{height}+{left}+{top}", "+repage"]
            run(command + [str(path)], timeout=60)
        return Image(path)
