#!/usr/bin/env python3
"""Decodes a PNG picture (8-bit grey, RGB, RGBA or palette, not interlaced)
with nothing but the standard library and prints how much ink it holds:

    size WIDTH HEIGHT
    ink N        pixels that are not white
    red N        pixels where red clearly leads green and blue
    green N
    blue N
    box X0 Y0 X1 Y1   the ink's bounding box, first to last pixel ("box none"
                      for no ink)

and with four more arguments ROW0 ROW1 COLUMN0 COLUMN1, the ink in those rows
and columns alone (ROW1 and COLUMN1 not included):

    band X0 X1    its first and last column ("band none" for no ink)

Exit status 1 when the file is no PNG it can read."""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 6: 4}
LEAD = 60  # how far a channel must lead the others to name the colour


def chunks(data):
    at = len(SIGNATURE)
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def rows(width, height, channels, packed):
    stride, step = width * channels, channels
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind, row = packed[at], bytearray(packed[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = row[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            row[i] = (row[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 0xFF
        yield row
        previous = row


def main(path, band=None):
    data = open(path, "rb").read()
    if not data.startswith(SIGNATURE):
        print("not PNG")
        return 1
    header, palette, packed = None, b"", b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            packed += body
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or interlace or colour_type not in CHANNELS:
        print("unsupported PNG", header)
        return 1
    channels = CHANNELS[colour_type]
    counts = {"ink": 0, "red": 0, "green": 0, "blue": 0}
    box, band_columns = None, None
    for y, row in enumerate(rows(width, height, channels, zlib.decompress(packed))):
        for x in range(width):
            pixel = row[x * channels:(x + 1) * channels]
            if colour_type == 3:
                r, g, b = palette[3 * pixel[0]:3 * pixel[0] + 3]
            elif colour_type == 0:
                r = g = b = pixel[0]
            else:
                r, g, b = pixel[:3]
            if (r, g, b) == (255, 255, 255):
                continue
            counts["ink"] += 1
            box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), y)
            if band and band[0] <= y < band[1] and band[2] <= x < band[3]:
                band_columns = (x, x) if band_columns is None else (min(band_columns[0], x), max(band_columns[1], x))
            for name, lead, others in (("red", r, (g, b)), ("green", g, (r, b)), ("blue", b, (r, g))):
                if all(lead - other >= LEAD for other in others):
                    counts[name] += 1
    print("size", width, height)
    for name, count in counts.items():
        print(name, count)
    print("box", *(box or ["none"]))
    if band:
        print("band", *(band_columns or ["none"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], tuple(int(a) for a in sys.argv[2:6]) if len(sys.argv) >= 6 else None))
