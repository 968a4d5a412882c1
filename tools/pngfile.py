"""Reading and writing the plain PNG files that kestravo's tools deal in.

Screenshots of the program's window are 8-bit RGB (or RGBA) PNGs without interlacing; that is
all this module reads, with every row filter PNG defines. It writes 8-bit RGB with no filter and
the strongest zlib level and no time stamp, so the same pixels always give the same bytes.
Standard library only.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {2: 3, 6: 4}  # colour type: channels per pixel (RGB, RGBA)


class Image:
    """An RGB picture: rows from the top, three bytes per pixel."""

    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError("%dx%d picture needs %d bytes, not %d"
                             % (width, height, width * height * 3, len(rgb)))
        self.width = width
        self.height = height
        self.rgb = bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]


def _chunks(data, path):
    offset = len(SIGNATURE)
    while offset + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        crc = data[offset + 8 + length:offset + 12 + length]
        if len(body) != length or len(crc) != 4:
            raise ValueError("%s: truncated %s chunk" % (path, kind.decode("latin-1")))
        if struct.unpack(">I", crc)[0] != zlib.crc32(kind + body):
            raise ValueError("%s: bad checksum in %s chunk" % (path, kind.decode("latin-1")))
        yield kind, body
        offset += 12 + length


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, width, height, bpp, path):
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise ValueError("%s: image data has %d bytes, expected %d"
                         % (path, len(raw), height * (stride + 1)))
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:  # Sub
            for i in range(bpp, stride):
                row[i] = (row[i] + row[i - bpp]) & 0xFF
        elif kind == 2:  # Up
            for i in range(stride):
                row[i] = (row[i] + previous[i]) & 0xFF
        elif kind == 3:  # Average
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:  # Paeth
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                upper_left = previous[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + _paeth(left, previous[i], upper_left)) & 0xFF
        elif kind != 0:
            raise ValueError("%s: unknown row filter %d" % (path, kind))
        rows.append(row)
        previous = row
    return rows


def read(path):
    """Reads an 8-bit RGB or RGBA PNG; the alpha channel, if any, is dropped."""
    with open(path, "rb") as file:
        data = file.read()
    if not data.startswith(SIGNATURE):
        raise ValueError("%s: not a PNG file" % path)
    header = None
    compressed = []
    for kind, body in _chunks(data, path):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("%s: no IHDR chunk" % path)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace != 0:
        raise ValueError("%s: only 8-bit RGB or RGBA without interlacing is read "
                         "(depth %d, colour type %d, interlace %d)"
                         % (path, depth, colour, interlace))
    bpp = CHANNELS[colour]
    rows = _unfilter(zlib.decompress(b"".join(compressed)), width, height, bpp, path)
    rgb = bytearray()
    for row in rows:
        if bpp == 3:
            rgb += row
        else:
            for i in range(0, len(row), 4):
                rgb += row[i:i + 3]
    return Image(width, height, rgb)


def size(path):
    """(width, height) from the header alone."""
    with open(path, "rb") as file:
        data = file.read(len(SIGNATURE) + 8 + 13)
    if not data.startswith(SIGNATURE) or data[12:16] != b"IHDR":
        raise ValueError("%s: not a PNG file" % path)
    return struct.unpack(">II", data[16:24])


def write(path, image):
    """Writes an 8-bit RGB PNG."""
    stride = image.width * 3
    raw = bytearray()
    for y in range(image.height):
        raw.append(0)
        raw += image.rgb[y * stride:(y + 1) * stride]

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body)))

    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as file:
        file.write(SIGNATURE + chunk(b"IHDR", header)
                   + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
