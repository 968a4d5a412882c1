"""Pictures as bytes, shared by the image, icon and corpus makers: the one Windows bitmap writer
and the one area-averaging (box) filter of the project's Python tools.

Standard library only, and exact: the filter works in whole numbers, so the same input gives
the same bytes on every machine and every Python version.
"""

import struct

BITMAP_HEADER_BYTES = 14 + 40  # the file header and the info header
PIXELS_PER_METRE = 2835        # 72 dpi; only informative


def bitmap_file(width, height, bits, pixel_bytes, palette=b""):
    """A Windows bitmap file: the two headers, the palette and the pixel bytes as given.

    A positive height means the rows are stored bottom-up, a negative one top-down; the pixel
    bytes are taken as they stand (rows padded, pixels in blue, green, red order).
    """
    offset = BITMAP_HEADER_BYTES + len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixel_bytes), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII",
                       40,                    # size of this header
                       width, height,
                       1, bits,               # planes, bits per pixel
                       0,                     # no compression
                       len(pixel_bytes),
                       PIXELS_PER_METRE, PIXELS_PER_METRE,
                       len(palette) // 4, 0)  # colours in the palette, all of them important
    return head + info + palette + pixel_bytes


def bitmap_24(rows_top_down):
    """A 24-bit bottom-up bitmap of rows of (r, g, b) byte triples, the top row first.

    Each row is padded to a multiple of four bytes, as the format wants.
    """
    height = len(rows_top_down)
    width = len(rows_top_down[0]) if height else 0
    if any(len(row) != width for row in rows_top_down):
        raise ValueError("rows of different lengths")
    padding = bytes(-3 * width % 4)
    pixels = bytearray()
    for row in reversed(rows_top_down):
        for r, g, b in row:
            pixels += bytes((b, g, r))
        pixels += padding
    return bitmap_file(width, height, 24, bytes(pixels))


def box_spans(source_length, target_length):
    """For each target cell, the (source index, weight) pairs it covers.

    Target cell i covers the source interval [i*source/target, (i+1)*source/target). Measured in
    units of 1/target of a source pixel, every overlap is a whole number and the weights of each
    cell add up to exactly source_length.
    """
    spans = []
    for i in range(target_length):
        lo, hi = i * source_length, (i + 1) * source_length
        cell = []
        for j in range(lo // target_length, (hi + target_length - 1) // target_length):
            w = min(hi, (j + 1) * target_length) - max(lo, j * target_length)
            if w > 0:
                cell.append((j, w))
        spans.append(cell)
    return spans


def box_reduce(width, height, rgb, target_width, target_height):
    """Area-averages a picture of width x height (rgb: bytes, rows from the top, three bytes a
    pixel) to target_width x target_height, one direction at a time, rounding once at the end.
    Returns the rows, the top first, each a list of (r, g, b) byte triples."""
    column_spans = box_spans(width, target_width)
    row_spans = box_spans(height, target_height)
    norm = width * height  # the weights of a target pixel, across times down
    half = norm // 2

    # Across: for every source row, the weighted sums of each target column.
    across = []
    for y in range(height):
        base = y * width * 3
        sums = []
        for cell in column_spans:
            r = g = b = 0
            for j, w in cell:
                k = base + 3 * j
                r += w * rgb[k]
                g += w * rgb[k + 1]
                b += w * rgb[k + 2]
            sums.append((r, g, b))
        across.append(sums)

    # Down: the sums of the rows each target row covers.
    rows = []
    for cell in row_spans:
        row = []
        for x in range(target_width):
            r = g = b = 0
            for j, w in cell:
                pr, pg, pb = across[j][x]
                r += w * pr
                g += w * pg
                b += w * pb
            row.append(((r + half) // norm, (g + half) // norm, (b + half) // norm))
        rows.append(row)
    return rows
