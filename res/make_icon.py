#!/usr/bin/env python3
"""Draws the application icon MAINICON and writes it as a .ico file.

The picture is the left end of a classic desktop task bar: the Start button,
then the etched separator and the grip of the quick-launch area with its first
icons. One 32 x 32 image, 4 bits per pixel with the standard 16-colour palette,
fully opaque.

Usage: make_icon.py OUTPUT.ico
"""

import struct
import sys

SIZE = 32

# The standard 16-colour palette, as (red, green, blue), and the letter that
# stands for each colour in the drawings below.
PALETTE = [
    ("k", (0x00, 0x00, 0x00)),  # black
    ("m", (0x80, 0x00, 0x00)),  # maroon
    ("g", (0x00, 0x80, 0x00)),  # green
    ("o", (0x80, 0x80, 0x00)),  # olive
    ("n", (0x00, 0x00, 0x80)),  # navy
    ("p", (0x80, 0x00, 0x80)),  # purple
    ("t", (0x00, 0x80, 0x80)),  # teal: the desktop
    ("s", (0xC0, 0xC0, 0xC0)),  # silver: the task bar
    ("d", (0x80, 0x80, 0x80)),  # grey: shadows
    ("r", (0xFF, 0x00, 0x00)),  # red
    ("l", (0x00, 0xFF, 0x00)),  # lime
    ("y", (0xFF, 0xFF, 0x00)),  # yellow
    ("b", (0x00, 0x00, 0xFF)),  # blue
    ("f", (0xFF, 0x00, 0xFF)),  # fuchsia
    ("a", (0x00, 0xFF, 0xFF)),  # aqua
    ("w", (0xFF, 0xFF, 0xFF)),  # white: highlights
]
INDEX = {letter: i for i, (letter, _) in enumerate(PALETTE)}

# Small pictures placed on the bar; "." keeps what is below.
START_FLAG = [
    "rrr.lll",
    "rrr.lll",
    "rrr.lll",
    ".......",
    "bbb.yyy",
    "bbb.yyy",
    "bbb.yyy",
]
START_TEXT = [  # a hint of the button's word
    "kkk",
    "...",
    "kk.",
    "...",
    "kkk",
]
BROWSER = [  # a blue "e" with a yellow swoosh
    "..bbb..",
    ".bb.bby",
    "bb..yby",
    "bbbbbby",
    "bby....",
    "ybb..bb",
    "..bbbb.",
]
DESKTOP = [  # the next quick-launch icon, cut off by the icon's edge
    "kk",
    "ka",
    "ka",
    "ka",
    "kk",
    ".d",
]


def draw():
    pixels = [["t"] * SIZE for _ in range(SIZE)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                pixels[y][x] = colour

    def place(x0, y0, picture):
        for dy, row in enumerate(picture):
            for dx, colour in enumerate(row):
                if colour != ".":
                    pixels[y0 + dy][x0 + dx] = colour

    # The bar: its edge, a highlight line, then the face.
    fill(0, 12, 31, 12, "s")
    fill(0, 13, 31, 13, "w")
    fill(0, 14, 31, 31, "s")

    # The Start button, raised: light top and left, dark bottom and right.
    fill(1, 15, 13, 15, "w")
    fill(1, 15, 1, 28, "w")
    fill(1, 29, 14, 29, "k")
    fill(14, 15, 14, 29, "k")
    fill(2, 28, 13, 28, "d")
    fill(13, 16, 13, 28, "d")
    place(3, 18, START_FLAG)
    place(10, 19, START_TEXT)

    # The etched separator, then the raised grip of the quick-launch area.
    fill(16, 15, 16, 29, "d")
    fill(17, 15, 17, 29, "w")
    fill(19, 16, 19, 28, "w")
    fill(20, 16, 20, 28, "d")

    # The quick-launch icons.
    place(22, 18, BROWSER)
    place(30, 18, DESKTOP)
    return [[INDEX[c] for c in row] for row in pixels]


def ico_bytes(pixels):
    """One-image .ico: directory, BITMAPINFOHEADER, palette, colour bits, mask."""
    colour_row = SIZE // 2            # 4 bits per pixel, already a multiple of 4 bytes
    mask_row = ((SIZE + 31) // 32) * 4  # 1 bit per pixel, rows padded to 4 bytes
    colour = bytearray()
    for row in reversed(pixels):      # bottom-up
        for x in range(0, SIZE, 2):
            colour.append((row[x] << 4) | row[x + 1])
    mask = bytes(mask_row * SIZE)     # all 0: every pixel opaque
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for _, (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                         len(colour) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(colour) + mask
    assert len(colour) == colour_row * SIZE
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(argv[1], "wb") as out:
        out.write(ico_bytes(draw()))


if __name__ == "__main__":
    main(sys.argv)
