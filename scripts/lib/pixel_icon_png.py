"""Writes one of the window icon's pixel pictures as a PNG file.

The pictures live in the resources as rows of hex digits, one palette index per pixel, beside
a 16-entry ARGB palette (kPalette); index 0 is transparent. Usage:
    pixel_icon_png.py RESOURCES_CPP ARRAY_NAME OUTPUT_PNG
"""
import os
import re
import struct
import sys
import zlib


def read_rows(source, array):
    match = re.search(r"%s\[\]\s*=\s*\{(.*?)\};" % re.escape(array), source, re.S)
    if not match:
        sys.exit("pixel_icon_png: no array %s" % array)
    return re.findall(r'"([0-9a-fA-F]+)"', match.group(1))


def read_palette(source):
    match = re.search(r"kPalette\s*=\s*\{(.*?)\};", source, re.S)
    if not match:
        sys.exit("pixel_icon_png: no kPalette")
    return [int(value, 16) for value in re.findall(r"0x([0-9A-Fa-f]{8})", match.group(1))]


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, rows, palette):
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for digit in row:
            argb = palette[int(digit, 16)]
            raw += bytes(((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(png_chunk(b"IHDR", header))
        out.write(png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(png_chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as handle:
        source = handle.read()
    rows = read_rows(source, sys.argv[2])
    palette = read_palette(source)
    if len(palette) != 16 or not rows or any(len(row) != len(rows[0]) for row in rows):
        sys.exit("pixel_icon_png: unexpected picture in %s" % sys.argv[1])
    write_png(sys.argv[3], rows, palette)


main()
