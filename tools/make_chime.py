#!/usr/bin/env python3
"""Writes resources/pellan.wav, the start-up chime: three bell-like notes rising
through a major triad, each a few inharmonic partials that fade at their own pace.

Only the standard library is used, and the output is the same byte for byte on every
run, so the committed file can be checked against this script at any time.

Usage: tools/make_chime.py [OUTPUT]   (default: resources/pellan.wav beside this folder)
"""

import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
LENGTH = 1.35  # seconds

# (start in seconds, fundamental in Hz, loudness): E5, G5, then C6 held longest.
NOTES = [
    (0.00, 659.26, 0.80),
    (0.16, 783.99, 0.75),
    (0.32, 1046.50, 1.00),
]

# A struck bell's partials are not whole multiples of the fundamental; these ratios give
# the soft, slightly shimmering colour of a small hand bell. Higher partials die sooner,
# which is what makes the note sound struck rather than played on an organ.
PARTIALS = [
    # (frequency ratio, amplitude, decay time constant in seconds)
    (1.000, 1.00, 0.55),
    (2.005, 0.42, 0.30),
    (2.760, 0.22, 0.18),
    (4.070, 0.10, 0.10),
    (5.400, 0.05, 0.06),
]

ATTACK = 0.004   # a few milliseconds of rise keeps the strike from clicking
FADE_OUT = 0.12  # the last part fades to silence so the file never ends on a jump


def sample(t):
    value = 0.0
    for start, frequency, loudness in NOTES:
        age = t - start
        if age < 0:
            continue
        envelope = min(1.0, age / ATTACK)
        for ratio, amplitude, decay in PARTIALS:
            value += (loudness * amplitude * envelope * math.exp(-age / decay)
                      * math.sin(2 * math.pi * frequency * ratio * age))
    return value


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else (
        Path(__file__).resolve().parent.parent / "resources" / "pellan.wav")
    count = int(RATE * LENGTH)
    raw = [sample(i / RATE) for i in range(count)]
    fade_from = count - int(RATE * FADE_OUT)
    for i in range(fade_from, count):
        raw[i] *= (count - 1 - i) / (count - 1 - fade_from)
    # Peak at about -4 dBFS: loud enough to notice at login, never harsh.
    scale = 0.63 * 32767 / max(abs(v) for v in raw)
    frames = b"".join(struct.pack("<h", round(v * scale)) for v in raw)

    # The wave module writes a plain 16-byte PCM fmt chunk and nothing else, which every
    # player, Qt's QSoundEffect included, reads.
    with wave.open(str(out), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


if __name__ == "__main__":
    main()
