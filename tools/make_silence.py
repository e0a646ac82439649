#!/usr/bin/env python3
"""Writes resources/silence.wav, the sound for those who want none: a tenth of a second
of silence in the same format as the chime.

A missing or unplayable pellan.wav gives the desktop's default sound, so silence takes a
wave file that plays and holds nothing but zeros. The output is the same byte for byte
on every run, so the committed file can be checked against this script at any time.

Usage: tools/make_silence.py [OUTPUT]   (default: resources/silence.wav beside this folder)
"""

import sys
import wave
from pathlib import Path

RATE = 22050
LENGTH = 0.1  # seconds


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else (
        Path(__file__).resolve().parent.parent / "resources" / "silence.wav")
    with wave.open(str(out), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(2 * int(RATE * LENGTH)))


if __name__ == "__main__":
    main()
