#!/usr/bin/env python3
"""Writes the bitmap fuzzer's seed corpus into corpus/ beside this script.

The seeds are one whole, good bitmap of the shape kestravo reads and a set of broken files:
empty, shorter than the headers, headers alone, ending inside a pixel, other bitmap shapes, a
PNG and plain noise. The script is deterministic; run it again only to change the seeds.
"""
import os
import random
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")

sys.dont_write_bytecode = True  # no __pycache__ left in the tools
sys.path.insert(0, os.path.join(HERE, os.pardir, os.pardir, "tools"))
import raster  # noqa: E402  (the project's one bitmap writer)


def good():
    """256 by 256, 24 bits, bottom-up: red across, green up, blue in a checker."""
    rows = bytearray()
    for row in range(256):
        for column in range(256):
            blue = 255 if (column // 32 + row // 32) % 2 else 0
            rows += bytes((blue, row, column))
    return raster.bitmap_file(256, 256, 24, bytes(rows))


def png():
    """A real 4 by 4 RGB PNG."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    raw = b"".join(b"\x00" + b"".join(bytes((40 * x, 60 * y, 200)) for x in range(4))
                   for y in range(4))
    ihdr = struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


def main():
    os.makedirs(OUT, exist_ok=True)
    whole = good()
    rng = random.Random(20240517)
    seeds = {
        "good-256x256-24bit.bmp": whole,
        "empty.bmp": b"",
        "one-byte.bmp": whole[:1],
        "headers-less-one-byte.bmp": whole[:53],
        "headers-only.bmp": whole[:54],
        "headers-and-one-byte.bmp": whole[:55],
        "ends-inside-pixel-100.bmp": whole[:54 + 3 * 100 + 2],
        "32bit-16x16.bmp": raster.bitmap_file(16, 16, 32, bytes(rng.randrange(256) for _ in range(1024))),
        "8bit-palette-16x16.bmp": raster.bitmap_file(
            16, 16, 8, bytes(range(256)),
            palette=b"".join(bytes((i, 255 - i, 128, 0)) for i in range(256))),
        "top-down-16x16.bmp": raster.bitmap_file(16, -16, 24, bytes(rng.randrange(256) for _ in range(768))),
        "png-signature.bmp": png(),
        "noise-4096.bmp": bytes(rng.randrange(256) for _ in range(4096)),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
