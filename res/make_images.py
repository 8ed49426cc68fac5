#!/usr/bin/env python3
"""Writes the program's artwork: the two icons and the mark bitmap beside this script.

    res/app_large.ico   one 32x32 image, 8 bits per pixel with a palette, and a 1-bit mask
    res/app_small.ico   the same picture drawn for 16x16
    res/mark.bmp        16x16, 24 bits per pixel, uncompressed

The icon is a page of source code with a blue badge carrying a function sign; the mark is the
badge alone. Both sizes are drawn pixel by pixel rather than scaled, so that the 16x16 icon stays
crisp. The output depends on nothing but this file, so running it again gives the same bytes;
the outputs are committed and the build only reads them.

Usage: make_images.py [--png DIR]   writes the images (and enlarged PNG views to look at)
       make_images.py --check       fails when the committed images are not its output
"""

import os
import struct
import sys
import zlib

# One character per pixel in the drawings below; "." is transparent (mask bit set).
COLOURS = {
    "k": (52, 56, 66),     # page outline
    "w": (255, 255, 255),  # page
    "g": (206, 210, 218),  # folded corner
    "b": (40, 110, 215),   # header line of the code
    "l": (150, 156, 168),  # body lines of the code
    "d": (14, 52, 128),    # badge edge
    "B": (28, 88, 196),    # badge
    "W": (255, 255, 255),  # sign on the badge
}
# Palette order is fixed so that the index bytes never change between runs. Index 0 is black
# and is what transparent pixels hold: the mask lets the screen through and the colour image is
# then XORed onto it, so anything but black there would tint the background.
PALETTE_KEYS = ".kwgbldBW"
TRANSPARENT_RGB = (0, 0, 0)

# The page of code, 16x16: a folded corner, a blue header line and grey body lines.
PAGE_SMALL = """
.kkkkkkkk.......
.kwwwwwwkk......
.kwwwwwwkgk.....
.kwbbbbwkggk....
.kwwwwwwkkkkk...
.kwwllllllwwk...
.kwwwwwwwwwwk...
.kwwlllwwwwwk...
.kwwwwwwwwwwk...
.kwbbbbbbbwwk...
.kwwwwwwwwwwk...
.kwwlllllwwwk...
.kwwwwwwwwwwk...
.kwwlllwwwwwk...
.kkkkkkkkkkkk...
................
"""

# The badge with the function sign, 9x9, laid over the page's lower right corner.
BADGE_SMALL = """
.ddddddd.
dBBBBWWBd
dBBBWWBBd
dBWWWWWBd
dBBBWWBBd
dBBBWWBBd
dBBWWBBBd
dBWWBBBBd
.ddddddd.
"""

PAGE_LARGE = """
................................
...kkkkkkkkkkkkkkkkkk...........
...kwwwwwwwwwwwwwwwwkk..........
...kwwwwwwwwwwwwwwwwkgk.........
...kwwbbbbbbbbbbbwwwkggk........
...kwwbbbbbbbbbbbwwwkgggk.......
...kwwwwwwwwwwwwwwwwkggggk......
...kwwwwwwwwwwwwwwwwkkkkkkk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kwwwwwlllllllllllllwwwwk.....
...kwwwwwlllllllllllllwwwwk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kwwwwwlllllllllllwwwwwwk.....
...kwwwwwlllllllllllwwwwwwk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kwwbbbbbbbbbbbbbbwwwwwwk.....
...kwwbbbbbbbbbbbbbbwwwwwwk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kwwwwwlllllllllllllwwwwk.....
...kwwwwwlllllllllllllwwwwk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kwwwwwllllllllllwwwwwwwk.....
...kwwwwwllllllllllwwwwwwwk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kwwwwwwwwwwwwwwwwwwwwwwk.....
...kkkkkkkkkkkkkkkkkkkkkkkk.....
................................
"""

BADGE_LARGE = """
.ddddddddddddddd.
dBBBBBBBBBBBBBBBd
dBBBBBBBBBBWWWWBd
dBBBBBBBBBWWWWWWd
dBBBBBBBBWWWBBBBd
dBBBBBBBBWWWBBBBd
dBBBBBWWWWWWWWBBd
dBBBBBWWWWWWWWBBd
dBBBBBBBWWWBBBBBd
dBBBBBBBWWWBBBBBd
dBBBBBBBWWWBBBBBd
dBBBBBBWWWBBBBBBd
dBBBBBBWWWBBBBBBd
dBBWWWWWWBBBBBBBd
dBBWWWWWBBBBBBBBd
dBBBBBBBBBBBBBBBd
.ddddddddddddddd.
"""

# The mark beside the author line: the badge alone, filling its square so that it looks the
# same on any dialog colour.
MARK = """
dddddddddddddddd
dBBBBBBBBBBBBBBd
dBBBBBBBBWWWWBBd
dBBBBBBBWWWWWBBd
dBBBBBBWWWBBBBBd
dBBBBBBWWWBBBBBd
dBBBBWWWWWWWWBBd
dBBBBWWWWWWWWBBd
dBBBBBBWWWBBBBBd
dBBBBBBWWWBBBBBd
dBBBBBBWWWBBBBBd
dBBBBBWWWBBBBBBd
dBBBBBWWWBBBBBBd
dBBWWWWWBBBBBBBd
dBBBBBBBBBBBBBBd
dddddddddddddddd
"""


def overlay(under, over, left, top):
    """The drawing `under` with `over` laid on it at (left, top); "." in `over` lets through."""
    grid = [list(line) for line in under.strip("\n").split("\n")]
    for y, line in enumerate(over.strip("\n").split("\n")):
        for x, ch in enumerate(line):
            if ch != ".":
                grid[top + y][left + x] = ch
    return "\n".join("".join(line) for line in grid)


SMALL = overlay(PAGE_SMALL, BADGE_SMALL, 7, 7)
LARGE = overlay(PAGE_LARGE, BADGE_LARGE, 15, 15)


def rows(drawing, size):
    lines = drawing.strip("\n").split("\n")
    if len(lines) != size or any(len(line) != size for line in lines):
        raise ValueError("drawing is not %dx%d" % (size, size))
    for line in lines:
        for ch in line:
            if ch != "." and ch not in COLOURS:
                raise ValueError("unknown colour %r" % ch)
    return lines


def icon_file(drawing, size):
    """An .ico with one image: BITMAPINFOHEADER of double height, 256-entry palette, the
    colour indices and the AND mask, both bottom-up with rows padded to four bytes."""
    lines = rows(drawing, size)
    rgb = dict(COLOURS, **{".": TRANSPARENT_RGB})
    palette = b"".join(bytes((rgb[k][2], rgb[k][1], rgb[k][0], 0)) for k in PALETTE_KEYS)
    palette += bytes(4 * (256 - len(PALETTE_KEYS)))
    xor_stride = (size + 3) // 4 * 4
    and_stride = ((size + 31) // 32) * 4
    pixels = bytearray()
    mask = bytearray()
    for line in reversed(lines):
        row = bytes(PALETTE_KEYS.index(ch) for ch in line)
        pixels += row + bytes(xor_stride - size)
        bits = 0
        for ch in line:
            bits = bits << 1 | (ch == ".")
        bits <<= and_stride * 8 - size
        mask += bits.to_bytes(and_stride, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 8, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + palette + bytes(pixels) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def bitmap_file(drawing, size):
    """A .bmp: BITMAPFILEHEADER, BITMAPINFOHEADER, bottom-up BGR rows padded to four bytes."""
    lines = rows(drawing, size)
    stride = (size * 3 + 3) // 4 * 4
    pixels = bytearray()
    for line in reversed(lines):
        row = b"".join(bytes(reversed(COLOURS[ch])) for ch in line)
        pixels += row + bytes(stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return file_header + info + bytes(pixels)


def png_view(drawing, size, scale, background):
    """An enlarged PNG of a drawing on the given background, for looking at the artwork."""
    lines = rows(drawing, size)
    raw = bytearray()
    for line in lines:
        row = b"".join(bytes(COLOURS.get(ch, background)) * scale for ch in line)
        for _ in range(scale):
            raw += b"\0" + row

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    ihdr = struct.pack(">IIBBBBB", size * scale, size * scale, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    outputs = {
        "app_large.ico": icon_file(LARGE, 32),
        "app_small.ico": icon_file(SMALL, 16),
        "mark.bmp": bitmap_file(MARK, 16),
    }
    if argv[1:] == ["--check"]:
        stale = []
        for name, data in outputs.items():
            with open(os.path.join(here, name), "rb") as f:
                if f.read() != data:
                    stale.append(name)
        for name in stale:
            print("res/%s differs from what make_images.py writes; run it again" % name)
        return 1 if stale else 0
    if len(argv) not in (1, 3) or (len(argv) == 3 and argv[1] != "--png"):
        sys.stderr.write(__doc__)
        return 2
    for name, data in outputs.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)
    if len(argv) == 3:
        os.makedirs(argv[2], exist_ok=True)
        views = {"app_large": (LARGE, 32), "app_small": (SMALL, 16), "mark": (MARK, 16)}
        for name, (drawing, size) in views.items():
            for scale in (1, 8):
                for bg_name, bg in (("light", (240, 240, 240)), ("dark", (40, 40, 40))):
                    path = os.path.join(argv[2], "%s-%dx-%s.png" % (name, scale, bg_name))
                    with open(path, "wb") as f:
                        f.write(png_view(drawing, size, scale, bg))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
