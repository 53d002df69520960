#!/usr/bin/env python3
"""Writes an RGB PNG of the given size with a gradient: make_png.py PATH WIDTH HEIGHT."""
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
row_tail = bytes(v for x in range(width) for v in ((x * 5) % 256, 0, 180))
rows = []
for y in range(height):
    row = bytearray(row_tail)
    row[1::3] = bytes([(y * 3) % 256]) * width
    rows.append(b"\x00" + bytes(row))
with open(path, "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
    out.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 1)))
    out.write(chunk(b"IEND", b""))
