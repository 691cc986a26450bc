#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the hostile-file set into a folder: small files that declare pictures of up to 134 megapixels
(their data ending early, or too short for the picture at the format's largest compression ratio), a
sparse 1 GiB file, broken JPEGs, and complete files with large pictures for comparison. Prints one line
per file: its name, what it is, and "refused" or "complete" (what the goal expects of it).

Usage: bench/make_hostile_files.py FOLDER [--complete]   (--complete also writes the large complete files)
"""
import io
import os
import struct
import subprocess
import sys
import threading
import zlib

from PIL import Image

WIDE, HIGH = 16384, 8192  # 134217728 pixels, the most that opens


def bmp(width, height, bits, compression, data, colours):
    table = b"".join(bytes((c, c, c, 0)) for c in range(colours))
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(data), 2835, 2835, colours, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + table + data


def gif(screen, frame, data):
    lzw = bytes((len(data),)) + data + b"\0" if data else b"\0"
    return (b"GIF89a" + struct.pack("<HHBBB", *screen, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff" +
            b"," + struct.pack("<HHHHB", 0, 0, *frame, 0) + b"\2" + lzw + b";")


def tiff(width, height, bits, samples, compression, strips, rows_per_strip):
    """A little-endian TIFF with the strips given (their bytes), one directory after the header."""
    entries = []
    extra = bytearray()
    count = 12
    ifd_size = 2 + count * 12 + 4
    base = 8 + ifd_size

    def out_of_line(values, kind):
        nonlocal extra
        at = base + len(extra)
        extra += struct.pack("<%d%s" % (len(values), "H" if kind == 3 else "I"), *values)
        return at

    data_at = []
    strip_bytes = b""
    offsets_room = base + 2 * samples + 8 * len(strips) + 16
    for strip in strips:
        data_at.append(offsets_room + len(strip_bytes))
        strip_bytes += strip

    def entry(tag, kind, values):
        if len(values) * (2 if kind == 3 else 4) <= 4:
            packed = struct.pack("<%d%s" % (len(values), "H" if kind == 3 else "I"), *values).ljust(4, b"\0")
            entries.append(struct.pack("<HHI", tag, kind, len(values)) + packed)
        else:
            entries.append(struct.pack("<HHII", tag, kind, len(values), out_of_line(values, kind)))

    entry(256, 4, [width])
    entry(257, 4, [height])
    entry(258, 3, [bits] * samples)
    entry(259, 3, [compression])
    entry(262, 3, [2 if samples >= 3 else 1])
    entry(273, 4, data_at)
    entry(277, 3, [samples])
    entry(278, 4, [rows_per_strip])
    entry(279, 4, [len(s) for s in strips])
    entry(284, 3, [1])
    entry(339, 3, [1] * samples)  # unsigned integer samples
    entry(296, 3, [1])
    entries.sort(key=lambda e: struct.unpack("<H", e[:2])[0])
    assert len(entries) == count, len(entries)
    head = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", count) + b"".join(entries) + b"\0\0\0\0"
    body = head + bytes(extra)
    assert len(body) <= offsets_room
    body = body.ljust(offsets_room, b"\0")
    return body + strip_bytes


def jpeg(image, **options):
    out = io.BytesIO()
    image.save(out, "JPEG", **options)
    return bytearray(out.getvalue())


def with_frame_size(data, width, height):
    """The JPEG with its frame header's size replaced."""
    at = 2
    while data[at + 1] not in (0xC0, 0xC1, 0xC2):
        at += 2 + (data[at + 2] << 8 | data[at + 3])
    data[at + 5:at + 9] = struct.pack(">HH", height, width)
    return bytes(data)


def without_scan_data(data):
    """The JPEG with every byte between its first scan header and its end-of-image marker removed."""
    at = 2
    while data[at + 1] != 0xDA:
        at += 2 + (data[at + 2] << 8 | data[at + 3])
    start = at + 2 + (data[at + 2] << 8 | data[at + 3])
    return bytes(data[:start]) + b"\xff\xd9"


def many_scans_jpeg(scans):
    """A 16 x 16 progressive greyscale JPEG of flat grey in exactly `scans` scans, each a valid step: the
    DC coefficient at 11 bit positions, then each AC coefficient in a band of its own at one bit position
    or more. Its Huffman tables hold one code each: a DC difference of 0, and an end-of-band run of 4."""
    def segment(marker, payload):
        return bytes((0xFF, marker)) + struct.pack(">H", len(payload) + 2) + payload
    dc_levels = 11
    ac = scans - dc_levels
    levels = [ac // 63 + (1 if band < ac % 63 else 0) for band in range(63)]
    steps = [(0, 0, 0, dc_levels - 1)] + [(0, 0, al + 1, al) for al in range(dc_levels - 2, -1, -1)]
    for band, count in enumerate(levels, start=1):
        steps.append((band, band, 0, count - 1))
        steps += [(band, band, al + 1, al) for al in range(count - 2, -1, -1)]
    one_code = bytes((1,) + (0,) * 15)
    out = b"\xff\xd8" + segment(0xDB, b"\0" + bytes((1,)) * 64)
    out += segment(0xC2, struct.pack(">BHHB", 8, 16, 16, 1) + b"\x01\x11\x00")
    out += segment(0xC4, b"\x00" + one_code + b"\x00" + b"\x10" + one_code + b"\x20")
    for ss, se, ah, al in steps:
        data = b"\x0f" if ss == 0 else b"\x1f"  # four 1-bit DC codes, or the 3 bits of a run of 4 blocks
        out += segment(0xDA, b"\x01\x01\x00" + bytes((ss, se, ah << 4 | al))) + data
    return bytearray(out + b"\xff\xd9")


def webp(image, width, height, **options):
    """A simple WebP file of `image` (Pillow), the picture size its VP8 or VP8L header declares changed."""
    out = io.BytesIO()
    image.save(out, "WEBP", **options)
    data = bytearray(out.getvalue())
    if data[12:16] == b"VP8 ":
        struct.pack_into("<HH", data, 26, width, height)
    else:
        sides = struct.unpack_from("<I", data, 21)[0] & 0xF0000000
        struct.pack_into("<I", data, 21, sides | (width - 1) | (height - 1) << 14)
    return data


def webp_canvas_around_a_pixel(folder):
    """An animated WebP whose canvas is WIDE x HIGH, its frames a pixel at each corner (webpmux)."""
    pixel = os.path.join(folder, "pixel.webp")
    Image.new("RGB", (2, 2), (51, 102, 153)).save(pixel, "WEBP", lossless=True)
    out = os.path.join(folder, "canvas.webp")
    subprocess.run(["webpmux", "-frame", pixel, "+100+0+0", "-frame", pixel, "+100+%d+%d" % (WIDE - 2, HIGH - 2),
                    "-o", out], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out, "rb") as f:
        data = f.read()
    os.remove(pixel)
    os.remove(out)
    return data


def complete_files(folder):
    """Large pictures whose files are complete: flat colour, so that they are small."""
    files = []
    row = bytes((51, 102, 153)) * WIDE
    strip = zlib.compress(row, 9)
    files.append(("tiff-flat-deflate-16384x8192.tif", "flat RGB Deflate TIFF, a strip a row",
                  tiff(WIDE, HIGH, 8, 3, 8, [strip] * HIGH, 1)))
    files.append(("gif-screen-16384x8192-frame-1x1.gif", "GIF screen 16384 x 8192 around a 1 x 1 frame",
                  gif((WIDE, HIGH), (1, 1), b"\x44\x01")))
    for name, what, flags in (("jpeg-flat-baseline-16384x8192.jpg", "flat baseline JPEG", []),
                              ("jpeg-flat-progressive-16384x8192.jpg", "flat progressive JPEG", ["-progressive"])):
        cjpeg = subprocess.Popen(["cjpeg"] + flags, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        header = b"P6 %d %d 255\n" % (WIDE, HIGH)

        def feed():
            cjpeg.stdin.write(header)
            for _ in range(HIGH // 64):
                cjpeg.stdin.write(row * 64)
            cjpeg.stdin.close()
        writer = threading.Thread(target=feed)
        writer.start()
        data = cjpeg.stdout.read()
        writer.join()
        cjpeg.wait()
        files.append((name, what, data))
    flat = io.BytesIO()
    Image.new("RGB", (WIDE - 1, HIGH), (51, 102, 153)).save(flat, "WEBP", lossless=True)  # WebP's widest
    files.append(("webp-flat-lossless-16383x8192.webp", "flat lossless WebP", flat.getvalue()))
    files.append(("webp-canvas-16384x8192-frame-2x2.webp", "animated WebP canvas 16384 x 8192 around 2 x 2 frames",
                  webp_canvas_around_a_pixel(folder)))
    return files


def hostile_files(folder):
    files = []
    deflate_start = zlib.compress(bytes(6 * WIDE * 64), 9)[:1000]  # the start of a 16-bit RGB strip
    files.append(("tiff-16bit-deflate-strip-cut.tif", "16-bit RGB TIFF, one Deflate strip cut short",
                  tiff(WIDE, HIGH, 16, 3, 8, [deflate_start], HIGH)))
    files.append(("tiff-deflate-strips-tiny.tif", "8-bit RGB TIFF, 64 Deflate strips of 60 bytes",
                  tiff(WIDE, HIGH, 8, 3, 8, [zlib.compress(bytes(3 * WIDE * 128))[:60]] * 64, 128)))
    files.append(("tiff-uncompressed-short.tif", "8-bit RGB TIFF, uncompressed strip of 4 KB",
                  tiff(WIDE, HIGH, 8, 3, 1, [bytes(4096)], HIGH)))
    small = Image.linear_gradient("L").resize((16, 16)).convert("RGB")
    files.append(("jpeg-progressive-32768x4096.jpg", "progressive JPEG 32768 x 4096 (too wide)",
                  with_frame_size(jpeg(small, progressive=True), 32768, 4096)))
    files.append(("jpeg-progressive-16384x8192.jpg", "progressive JPEG 16384 x 8192 of a 16 x 16 picture's data",
                  with_frame_size(jpeg(small, progressive=True), WIDE, HIGH)))
    files.append(("jpeg-499-scans-16384x8192.jpg", "progressive JPEG of 499 scans",
                  with_frame_size(many_scans_jpeg(499), WIDE, HIGH)))
    files.append(("jpeg-baseline-no-data.jpg", "baseline JPEG, entropy data removed, EOI kept",
                  without_scan_data(jpeg(small))))
    files.append(("jpeg-baseline-no-data-16384x8192.jpg", "the same at 16384 x 8192",
                  with_frame_size(bytearray(without_scan_data(jpeg(small))), WIDE, HIGH)))
    files.append(("bmp-rle8-ends-at-once.bmp", "RLE8 BMP whose data ends at once",
                  bmp(WIDE, HIGH, 8, 1, b"\0\1", 2)))
    files.append(("bmp-rle4-ends-at-once.bmp", "RLE4 BMP whose data ends at once",
                  bmp(WIDE, HIGH, 4, 2, b"\0\1", 2)))
    files.append(("bmp-uncompressed-short.bmp", "8-bit BMP with 4 KB of its rows",
                  bmp(WIDE, HIGH, 8, 0, bytes(4096), 2)))
    files.append(("gif-frame-16384x8192-one-pixel-of-data.gif", "GIF frame 16384 x 8192 with one pixel's LZW data",
                  gif((WIDE, HIGH), (WIDE, HIGH), b"\x44\x01")))
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, WIDE - 1, HIGH - 1, 72, 72) + bytes(48) + \
        struct.pack("<BBHH", 0, 1, WIDE, 1)
    files.append(("pcx-16384x8192-little-data.pcx", "8-bit PCX with 2 bytes of run-length data",
                  header.ljust(128, b"\0") + b"\xc1\0" + b"\x0c" + bytes(768)))
    files.append(("webp-lossy-16383x8192-short-partition.webp", "lossy WebP of a 16 x 16 picture's data",
                  webp(small, WIDE - 1, HIGH, quality=80)))
    files.append(("webp-lossless-16384x8192-ends-early.webp", "lossless WebP of a 16 x 16 picture's data",
                  webp(small, WIDE, HIGH, lossless=True)))
    return files


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    listed = [(n, w, d, "refused") for n, w, d in hostile_files(folder)]
    if "--complete" in sys.argv[2:]:
        listed += [(n, w, d, "complete") for n, w, d in complete_files(folder)]
    for name, what, data, goal in listed:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        print("%s\t%s\t%s" % (name, what, goal))
    sparse = os.path.join(folder, "sparse-1gib.bmp")
    with open(sparse, "wb") as f:
        f.write(b"BM")
        f.truncate(1 << 30)
    print("%s\t%s\t%s" % ("sparse-1gib.bmp", "sparse 1 GiB file starting with BM", "refused"))


if __name__ == "__main__":
    main()
