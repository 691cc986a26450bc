#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints an image as Pillow decodes it to RGBA: "W H" on the first line, then "r g b a" per pixel."""
import sys

from PIL import Image

image = Image.open(sys.argv[1])
info = {k: image.info.get(k) for k in ("transparency", "background")}
rgba = image.convert("RGBA")
width, height = rgba.size
# A GIF's transparent index; a palette PNG's tRNS chunk (bytes, an alpha per entry) has none.
index = info["transparency"] if isinstance(info["transparency"], int) else -1
out = [f"{width} {height} {index}"]
for pixel in rgba.getdata():
    out.append("%d %d %d %d" % pixel)
sys.stdout.write("\n".join(out) + "\n")
