#!/usr/bin/env python3
"""cmake --install into a staging folder (DESTDIR) puts every file in its place, the
desktop entry and the metainfo pass their validators, a second install keeps a list the
user changed byte for byte, and scripts/uninstall removes what the install put there
but never the list."""

import os
import struct
from xml.etree import ElementTree

from desktop_session import APP_ID, RECORD_SIZE, check, install, main, run


def png_size(path):
    header = path.read_bytes()[:24]
    check(header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


def uninstall(args, prefix, scratch):
    env = dict(os.environ, PREFIX=str(prefix), BUILD_DIR=str(args.build_dir),
               HOME=str(scratch / "home"), XDG_CONFIG_HOME=str(scratch / "config"))
    return run([args.source_dir / "scripts" / "uninstall"], env=env).stdout


def test(args, scratch):
    stage = scratch / "stage"
    prefix = "/opt/morningquill-check"
    install(args, prefix, destdir=stage)
    root = stage / prefix.lstrip("/")

    program = root / "lib" / "morningquill"
    launcher = root / "bin" / "morningquill"
    desktop = root / "share" / "applications" / f"{APP_ID}.desktop"
    metainfo = root / "share" / "metainfo" / f"{APP_ID}.metainfo.xml"
    icons = root / "share" / "icons" / "hicolor"
    manual = root / "share" / "man" / "man1" / "morningquill.1"
    modules = (program / "morningquill_sound.so", program / "morningquill_windows.so",
               program / "morningquill_bibles.so", program / "morningquill_print.so",
               program / "morningquill_notify.so", program / "morningquill_backup.so")
    for path in (program / "morningquill", *modules, program / "pellan.wav", program / "silence.wav", manual,
                 program / "Pellan.Dat", desktop, metainfo, icons / "scalable" / "apps" / f"{APP_ID}.svg"):
        check(path.is_file(), f"{path} was not installed")
    check(os.access(program / "morningquill", os.X_OK), "the program is not executable")

    # The launcher is a relative link, so the staged tree works wherever it ends up.
    check(launcher.is_symlink() and not os.readlink(launcher).startswith("/"),
          f"{launcher} is not a relative link")
    check(launcher.resolve() == (program / "morningquill").resolve(),
          f"{launcher} points at {os.readlink(launcher)}")

    for size in (48, 128):
        icon = icons / f"{size}x{size}" / "apps" / f"{APP_ID}.png"
        check(png_size(icon) == (size, size), f"{icon} is not {size}x{size}")

    run(["desktop-file-validate", desktop])
    run(["appstreamcli", "validate", "--no-net", metainfo])
    entry = desktop.read_text()
    check(f'\nExec="{prefix}/bin/morningquill"\n' in entry,
          f"the desktop entry does not start {prefix}/bin/morningquill:\n{entry}")
    check(f"\nIcon={APP_ID}\n" in entry, "the desktop entry names another icon")
    check(f"<launchable type=\"desktop-id\">{APP_ID}.desktop</launchable>" in metainfo.read_text(),
          "the metainfo does not launch the desktop entry")

    # Software centres show the three windows, each with its caption, from the pictures
    # the README shows too.
    shots = ElementTree.parse(metainfo).getroot().findall("screenshots/screenshot")
    check(len(shots) == 3, f"the metainfo has {len(shots)} screenshots, not 3")
    for shot in shots:
        check((shot.findtext("caption") or "").strip(), "a screenshot has no caption")
        image = shot.findtext("image") or ""
        picture = args.source_dir / "docs" / "screenshots" / image.rsplit("/", 1)[-1]
        check(picture.is_file(), f"the screenshot {image} is not among docs/screenshots")

    starter = (program / "Pellan.Dat").read_bytes()
    check(starter == (args.build_dir / "starter" / "Pellan.Dat").read_bytes(),
          "the installed list is not the starter list")
    check(len(starter) >= 10 * RECORD_SIZE and len(starter) % RECORD_SIZE == 0,
          f"the starter list is {len(starter)} bytes, not a dozen whole records")

    # The user's own list, even one shorter than the starter list, survives an install.
    own = starter[:RECORD_SIZE] + b"not a whole record"
    (program / "Pellan.Dat").write_bytes(own)
    install(args, prefix, destdir=stage)
    check((program / "Pellan.Dat").read_bytes() == own, "a second install changed the list")

    # The install lists what it put in place, as the running system sees it.
    listed = (program / "install_manifest.txt").read_text().split()
    check("bin/morningquill" in listed and "lib/morningquill/morningquill_windows.so" in listed,
          f"the install manifest does not list the program relative to the prefix:\n{listed}")
    check(not any(stage.name in entry for entry in listed), f"the install manifest names the staging folder:\n{listed}")

    # A file of the user's beside the program is no file of the install's.
    (program / "my notes.txt").write_text("Psalm 23")
    said = uninstall(args, root, scratch)
    check((program / "my notes.txt").read_text() == "Psalm 23", "uninstall removed a file the install did not put there")
    for path in (launcher, program / "morningquill", *modules, manual, program / "pellan.wav", program / "silence.wav", desktop,
                 program / "install_manifest.txt", metainfo, icons / "48x48" / "apps" / f"{APP_ID}.png",
                 icons / "128x128" / "apps" / f"{APP_ID}.png",
                 icons / "scalable" / "apps" / f"{APP_ID}.svg"):
        check(not os.path.lexists(path), f"uninstall left {path}")
    check((program / "Pellan.Dat").read_bytes() == own, "uninstall touched the list")
    check("Pellan.Dat" in said, f"uninstall did not say it kept the list:\n{said}")

    # Without a list, nothing of the program folder stays behind.
    bare = scratch / "bare"
    install(args, bare, components=["program"])
    uninstall(args, bare, scratch)
    check(not (bare / "lib" / "morningquill").exists(), "uninstall left the empty program folder")
    check(not os.path.lexists(bare / "bin" / "morningquill"), "uninstall left the launcher")


if __name__ == "__main__":
    main(test)
