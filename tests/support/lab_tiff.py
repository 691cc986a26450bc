#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""CIE L*a*b* TIFF files through Pillow and LittleCMS, whose L*a*b* is relative to D50 (its files state no
white point):
  lab_tiff.py ramp OUT       writes a 256 x 1 grey ramp, L* from 0 to 100 with a* = b* = 0
  lab_tiff.py write IN OUT   writes the picture IN turned from sRGB into L*a*b*
  lab_tiff.py decode IN      prints "W H " and then the picture's sRGB as red, green, blue bytes, each
                             pixel worked out (no interpolated table)"""
import sys

from PIL import Image, ImageCms


def transform(source, target, mode_in, mode_out, flags=0):
    return ImageCms.buildTransformFromOpenProfiles(ImageCms.createProfile(source), ImageCms.createProfile(target),
                                                   mode_in, mode_out, flags=flags)


command = sys.argv[1]
if command == "ramp":
    lightness = Image.frombytes("L", (256, 1), bytes(range(256)))
    neutral = Image.new("L", (256, 1), 128)
    Image.merge("LAB", (lightness, neutral, neutral)).save(sys.argv[2])
elif command == "write":
    picture = Image.open(sys.argv[2]).convert("RGB")
    ImageCms.applyTransform(picture, transform("sRGB", "LAB", "RGB", "LAB")).save(sys.argv[3])
elif command == "decode":
    lab = Image.open(sys.argv[2])
    rgb = ImageCms.applyTransform(lab, transform("LAB", "sRGB", "LAB", "RGB", ImageCms.FLAGS["NOTPRECALC"]))
    sys.stdout.buffer.write(b"%d %d " % rgb.size + rgb.tobytes())
else:
    sys.exit("lab_tiff.py: unknown command " + command)
