#!/usr/bin/env python3
"""The installed program imports an AndBible backup and a bookmarks file through the
modules it loads for them (the backup reader and the Bibles), with no display, and
exports its list as the bookmarks file BibleTime and Xiphos read."""

import os
from xml.etree import ElementTree

from desktop_session import RECORD_SIZE, check, install, main, run


def test(args, scratch):
    prefix = scratch / "prefix"
    install(args, prefix, components=["program"])
    program = prefix / "lib" / "morningquill"
    (program / "Pellan.Dat").write_bytes(b"")
    launcher = str(prefix / "bin" / "morningquill")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(HOME=str(scratch / "home"), XDG_CONFIG_HOME=str(scratch / "config"))

    backup = args.source_dir / "tests" / "fixtures" / "andbible-5.abdb"
    done = run([launcher, "--import", backup], env=env)
    check(done.stdout.startswith("Added 4 records"), f"the backup's import said {done.stdout!r} {done.stderr!r}")
    check(len((program / "Pellan.Dat").read_bytes()) == 4 * RECORD_SIZE, "the backup's four verses are not in the list")

    exported = scratch / "bookmarks.xml"
    run([launcher, "--export", exported], env=env)
    root = ElementTree.parse(exported).getroot()
    check(root.tag == "SwordBookmarks", f"the export's root is {root.tag}")
    keys = sorted(b.get("key") for b in root.iter("Bookmark"))
    check(keys == ["Genesis 1:1", "Genesis 1:31", "John 3:16", "Psalms 23:1"], f"the export holds {keys}")
    check({b.get("modulename") for b in root.iter("Bookmark")} == {"engKJV2006eb"},
          "the bookmarks do not name the King James Version")

    # The same verses again add nothing.
    done = run([launcher, "--import", exported], env=env)
    check("the list is unchanged" in done.stdout, f"a second import said {done.stdout!r} {done.stderr!r}")
    check(len((program / "Pellan.Dat").read_bytes()) == 4 * RECORD_SIZE, "a second import changed the list")


if __name__ == "__main__":
    main(test)
