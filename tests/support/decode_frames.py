#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints every frame of an image as Pillow composes it, in RGBA: "N LOOP" on the first line (LOOP -1
without a loop extension), then for each frame "W H DURATION DISPOSAL TRANSPARENCY" and "r g b a" per
pixel (DISPOSAL and TRANSPARENCY -1 where Pillow gives none)."""
import sys

from PIL import Image, ImageSequence

image = Image.open(sys.argv[1])
frames = []
for frame in ImageSequence.Iterator(image):
    rgba = frame.convert("RGBA")
    width, height = rgba.size
    transparency = frame.info.get("transparency")
    disposal = getattr(frame, "disposal_method", None)
    lines = ["%d %d %d %d %d" % (width, height, frame.info.get("duration", 0),
                                 -1 if disposal is None else disposal,
                                 -1 if not isinstance(transparency, int) else transparency)]
    lines.extend("%d %d %d %d" % pixel for pixel in rgba.getdata())
    frames.append("\n".join(lines))
loop = image.info.get("loop")
sys.stdout.write("%d %d\n" % (len(frames), -1 if loop is None else loop) + "\n".join(frames) + "\n")
