#!/usr/bin/env bash
# Renders the program icon's fixed-size PNGs from resources/icons/morningquill.svg.
# The desktop wants 48 and 128 pixel icons beside the scalable one, and the window icon
# is the 128 pixel PNG built into the program's resources.
set -euo pipefail
icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/../resources/icons" && pwd)"
for size in 48 128; do
  rsvg-convert --width "$size" --height "$size" "$icons/morningquill.svg" \
    --output "$icons/morningquill-$size.png"
done
