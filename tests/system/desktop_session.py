"""Shared pieces of the tests that run the real, installed program on a virtual X display:
a private Xvfb server, installing into a scratch prefix, finding and driving the window,
and screenshots read back as pixels.

Every wait has a deadline, so a program that never shows its window or never ends makes
the test fail with a message instead of hanging.
"""

import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

CAPTION = " Morningquill  v1.1  32bit"
EDITOR_CAPTION = "Favorite Morningquill Changes"
HELP_CAPTION = "About Morningquill"
APP_ID = "io.github.morningquill.Morningquill"
RECORD_SIZE = 471

# The main window's controls in pixels at scale 1 (left, top, width, height), as the
# window places them: twips divided by 15 and rounded.
CONTROLS = {
    "txtcalendar": (16, 40, 577, 113),
    "Info": (16, 160, 257, 25),
    "time": (232, 160, 145, 25),
    "Topic": (400, 160, 193, 33),
    "Picture1": (24, 208, 169, 97),
    "Credits": (232, 208, 161, 41),
    "frmAbout": (432, 200, 65, 33),
    "GotoEdit": (520, 200, 65, 33),
    "Command1": (264, 264, 89, 17),
    "Command2": (440, 248, 137, 49),
}
WINDOW_SIZE = (607, 323)


def record_bytes(book, chapter, verse, text, topic):
    """One record of the list as stored: blank-filled Windows-1252 texts, little-endian
    numbers, the hidden number 0."""
    def fixed(value, width):
        return value.encode("cp1252").ljust(width, b" ")
    return struct.pack("<h15shh400s50s", 0, fixed(book, 15), chapter, verse, fixed(text, 400),
                       fixed(topic, 50))


class Failure(Exception):
    pass


class Skip(Exception):
    """The test cannot run on this machine (a package is missing, it needs root); its
    message says why."""


# The exit status CTest counts as a skipped test (SKIP_RETURN_CODE in tests/system).
SKIPPED = 77


def check(condition, message):
    if not condition:
        raise Failure(message)


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True, type=Path)
    parser.add_argument("--source-dir", required=True, type=Path)
    parser.add_argument("--cmake", default="cmake")
    return parser.parse_args()


def main(test):
    """Runs `test(args, scratch)` with a scratch folder that is removed afterwards."""
    args = arguments()
    scratch = Path(tempfile.mkdtemp(prefix="morningquill-test-"))
    try:
        test(args, scratch)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    except Skip as reason:
        print(f"SKIP: {reason}")
        sys.exit(SKIPPED)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("PASS")


def stop_process(process, timeout=10):
    """Ends a process the test started, if it still runs: asked first, then killed when it
    does not end within `timeout` seconds."""
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def run(command, timeout=120, env=None, cwd=None, expect=0):
    try:
        result = subprocess.run([str(c) for c in command], capture_output=True, text=True,
                                timeout=timeout, env=env, cwd=cwd)
    except subprocess.TimeoutExpired:
        raise Failure(f"{' '.join(map(str, command))} did not end within {timeout} seconds")
    if expect is not None and result.returncode != expect:
        raise Failure(f"{' '.join(map(str, command))} ended with {result.returncode}, "
                      f"expected {expect}\n{result.stdout}{result.stderr}")
    return result


def install(args, prefix, components=None, destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir is not None:
        env["DESTDIR"] = str(destdir)
    for component in components or [None]:
        command = [args.cmake, "--install", args.build_dir, "--prefix", prefix]
        if component:
            command += ["--component", component]
        run(command, env=env)


def install_program(args, scratch):
    """Installs the whole program below scratch/prefix; gives its launcher and its list."""
    prefix = scratch / "prefix"
    install(args, prefix)
    launcher = prefix / "bin" / "morningquill"
    return launcher, launcher.resolve().parent / "Pellan.Dat"


def screenshot_dir(args):
    folder = args.build_dir / "screenshots"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


class Xvfb:
    """A private X server on the first free display number, gone when the block ends."""

    def __init__(self, size="1600x1200x24", options=()):
        self.size = size
        self.options = list(options)
        self.process = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size,
             "-nolisten", "tcp", "-noreset", *self.options],
            pass_fds=(write_end,), stdout=self.log, stderr=self.log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        try:
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                ready, _, _ = select.select([read_end], [], [], max(remaining, 0))
                if not ready:
                    self._fail("Xvfb did not report a display within 30 seconds")
                chunk = os.read(read_end, 16)
                if not chunk:
                    self._fail("Xvfb ended before it reported a display")
                number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        return self

    def _fail(self, message):
        self.__exit__(None, None, None)
        self.log.seek(0)
        raise Failure(message + "\n" + self.log.read().decode(errors="replace"))

    def __exit__(self, *exc):
        stop_process(self.process)
        return False

    def env(self, **extra):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        env.update({k: str(v) for k, v in extra.items()})
        return env

    def xdotool(self, *words, timeout=10, expect=0):
        return run(["xdotool", *words], timeout=timeout, env=self.env(), expect=expect)


class Program:
    """The program started as a user starts it, killed if a test leaves it running."""

    def __init__(self, xvfb, command, cwd, **env):
        self.xvfb = xvfb
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([str(c) for c in command], cwd=cwd,
                                        env=xvfb.env(**env), stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        return False

    def windows(self, caption):
        pattern = "^" + "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in caption) + "$"
        found = self.xvfb.xdotool("search", "--onlyvisible", "--name", pattern, expect=None)
        return found.stdout.split()

    def wait_for_window(self, caption=CAPTION, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure(f"the program ended with {self.process.returncode} before its "
                              f"window appeared\n{self.output()}")
            ids = self.windows(caption)
            if ids:
                return ids[0]
            time.sleep(0.1)
        raise Failure(f"no window titled {caption!r} within {timeout} seconds\n{self.output()}")

    def wait_for_window_gone(self, caption, timeout=30):
        deadline = time.monotonic() + timeout
        while self.windows(caption):
            if time.monotonic() > deadline:
                raise Failure(f"the window {caption!r} stayed open for {timeout} seconds")
            time.sleep(0.1)

    def press(self, window, key):
        # Without a window manager nobody hands out the focus, so the test does.
        self.xvfb.xdotool("windowfocus", "--sync", window, expect=None)
        self.xvfb.xdotool("key", key)

    def click(self, window, rect):
        """Clicks the middle of a control, given in the window's pixels."""
        left, top, width, height = rect
        self.xvfb.xdotool("windowfocus", "--sync", window, expect=None)
        self.xvfb.xdotool("mousemove", "--window", window, str(left + width // 2),
                          str(top + height // 2), "click", "1")

    def request_close(self, window):
        """Asks a window to close the way a window manager does for its title bar's close
        button and for Alt+F4: a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind."""
        send_close_request(self.xvfb.display, int(window))

    def wait_for_exit(self, timeout=20):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout} seconds\n{self.output()}")

    def exit_with_enter(self, window):
        """Presses Enter on the main window, whose EXIT has the focus, and checks the
        program ended cleanly."""
        self.press(window, "Return")
        status = self.wait_for_exit()
        check(status == 0, f"Enter on EXIT ended the program with {status}\n{self.output()}")


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_close_request(display_name, window):
    """Sends `window` the close request a window manager sends; with no window manager
    running, nobody else would."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    check(display, f"cannot open the display {display_name}")
    try:
        event = _Event()
        message = event.xclient
        message.type = 33  # ClientMessage
        message.window = window
        message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        message.data[1] = 0  # CurrentTime
        check(x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)) != 0,
              "the close request could not be sent")
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


class Image:
    """An RGB picture read through ImageMagick's plain PPM output."""

    def __init__(self, path):
        converted = subprocess.run(["convert", str(path), "-alpha", "off", "-depth", "8",
                                    "ppm:-"], capture_output=True, timeout=60)
        check(converted.returncode == 0,
              f"convert could not read {path}: {converted.stderr.decode(errors='replace')}")
        self._load(converted.stdout)

    def _load(self, data):
        fields = []
        position = 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            if data[position:position + 1] == b"#":
                position = data.index(b"\n", position)
                continue
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        check(fields[0] == b"P6" and fields[3] == b"255", "unexpected PPM output")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[position + 1:]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, left, top, width, height):
        for y in range(max(top, 0), min(top + height, self.height)):
            for x in range(max(left, 0), min(left + width, self.width)):
                yield x, y, self.pixel(x, y)

    def share(self, rect, predicate):
        total = hits = 0
        for _, _, colour in self.region(*rect):
            total += 1
            hits += bool(predicate(colour))
        return hits / total if total else 0.0


def near(colour, target, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, target))


def dark(colour):
    return sum(colour) / 3 < 120


def scaled(rect, scale, inset=0):
    left, top, width, height = rect
    return (left * scale + inset, top * scale + inset, width * scale - 2 * inset,
            height * scale - 2 * inset)


def take_screenshot(xvfb, window, path):
    run(["import", "-window", window, str(path)], env=xvfb.env(), timeout=60)
    return Image(path)


def wait_for_screenshot(xvfb, window, path, ready, waited_for, timeout=20):
    """Screenshots until `ready(image)` holds, as a window is on screen before its load
    has filled it; `waited_for` says what never appeared."""
    deadline = time.monotonic() + timeout
    while True:
        image = take_screenshot(xvfb, window, path)
        if ready(image):
            return image
        if time.monotonic() > deadline:
            raise Failure(f"{waited_for} never appeared within {timeout} seconds; see {path}")
        time.sleep(0.2)


def settled_screenshot(xvfb, window, path, first=None, ignore=lambda x, y: False, timeout=20):
    """A window's picture once it has stopped changing: its first paint, the focus and its
    ring arrive a moment after the window is mapped, so two pictures a little apart must
    agree outside what changes by itself (`ignore`: the clocks, a blinking cursor)."""
    deadline = time.monotonic() + timeout
    image = first if first is not None else take_screenshot(xvfb, window, path)
    while True:
        time.sleep(0.3)
        again = take_screenshot(xvfb, window, path)
        if (again.width, again.height) == (image.width, image.height) and all(
                ignore(x, y) or colour == again.pixel(x, y)
                for x, y, colour in image.region(0, 0, image.width, image.height)):
            return again
        if time.monotonic() > deadline:
            raise Failure(f"the window kept changing for {timeout} seconds; see {path}")
        image = again


def wait_until_drawn(xvfb, window, path, scale=1, timeout=20):
    """Screenshots the main window until the banner carries the date, which the load
    writes last, so a picture does not show the design captions."""
    def red_band(image):
        run_length = 0
        while (run_length < image.width
               and near(image.pixel(run_length, 2 * scale), (255, 0, 0), 8)):
            run_length += 1
        return run_length > image.width * 0.6

    return wait_for_screenshot(xvfb, window, path, red_band, "the date in the banner",
                               timeout)


def text_fits(image, rect, scale, ink=dark, edges="tblr", border=2, edge=3):
    """Whether a control shows text (pixels that `ink` picks) and none of it comes within
    `edge` pixels of the edges named in `edges` (top, bottom, left, right): a caption too
    big for its control is cut there. The control's own border is left out. Sizes are
    pixels at scale 1."""
    left, top, width, height = rect
    border, edge = border * scale, edge * scale
    inner = (left + border, top + border, width - 2 * border, height - 2 * border)
    text = [(x, y) for x, y, c in image.region(*inner) if ink(c)]
    cut = [(x, y) for x, y in text
           if ("t" in edges and y < top + edge) or ("b" in edges and y >= top + height - edge)
           or ("l" in edges and x < left + edge) or ("r" in edges and x >= left + width - edge)]
    return bool(text) and not cut
