#!/usr/bin/env python3
"""Regenerate kestravo's three textures: data/earth.bmp, data/moon.bmp, data/stars.bmp.

Needs:
  * python3 (standard library only)
  * djpeg, from Debian's package libjpeg-turbo-progs   (apt-get install libjpeg-turbo-progs)
  * the NASA Earth map from Debian's package xplanet-images
    (/usr/share/xplanet/images/earth.jpg)              (apt-get install xplanet-images)

Usage:
  python3 tools/make_images.py [OUTPUT_DIR] [--earth-jpeg PATH]

OUTPUT_DIR defaults to the repository's data/ directory.

Every run produces the same bytes: the moon and the stars come from our own
seeded generators (no use of Python's `random` or `hash`, whose output may
change between Python versions), and the Earth map is reduced with pure
integer arithmetic.

All three files are 256x256, 24-bit, uncompressed, bottom-up Windows BMPs
(54-byte header, 196,662 bytes in all), which is what the program's loader
reads.
"""

import argparse
import math
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ left beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import raster  # noqa: E402  (found beside this script)

SIZE = 256                       # every texture is SIZE x SIZE texels
ROW_BYTES = SIZE * 3             # 768: a multiple of 4, so rows carry no padding
IMAGE_BYTES = ROW_BYTES * SIZE   # 196,608
FILE_BYTES = raster.BITMAP_HEADER_BYTES + IMAGE_BYTES  # 196,662

DEFAULT_EARTH_JPEG = "/usr/share/xplanet/images/earth.jpg"

MASK64 = 0xFFFFFFFFFFFFFFFF


# --------------------------------------------------------------------------
# Deterministic random numbers
# --------------------------------------------------------------------------

class SplitMix64:
    """Small, well-mixed 64-bit generator; its sequence depends only on the seed."""

    def __init__(self, seed):
        self.state = seed & MASK64

    def next_u64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def uniform(self, lo=0.0, hi=1.0):
        # 53 random bits -> exactly representable double in [0, 1)
        return lo + (hi - lo) * ((self.next_u64() >> 11) * (1.0 / 9007199254740992.0))

    def below(self, n):
        return self.next_u64() % n

    def unit_vector(self):
        """Uniform point on the unit sphere, by rejection from the cube (no trig)."""
        while True:
            x = self.uniform(-1.0, 1.0)
            y = self.uniform(-1.0, 1.0)
            z = self.uniform(-1.0, 1.0)
            r2 = x * x + y * y + z * z
            if 1e-6 < r2 <= 1.0:
                r = math.sqrt(r2)
                return (x / r, y / r, z / r)


# --------------------------------------------------------------------------
# BMP output
# --------------------------------------------------------------------------

def to_byte(v):
    """Float intensity 0..255 -> byte, rounded and clamped."""
    i = int(v + 0.5) if v > 0.0 else 0
    return 255 if i > 255 else i


def bmp_bytes(rows_top_down):
    """Encode SIZE rows (north/top row first) of (r, g, b) byte triples as a BMP."""
    if len(rows_top_down) != SIZE or any(len(r) != SIZE for r in rows_top_down):
        raise ValueError("texture must be %dx%d" % (SIZE, SIZE))
    data = raster.bitmap_24(rows_top_down)
    if len(data) != FILE_BYTES:
        raise AssertionError("BMP came out %d bytes, expected %d" % (len(data), FILE_BYTES))
    return data


def write_file_atomically(path, data):
    # Write beside the target and rename, so an interrupted run never leaves a
    # truncated texture behind for the program to choke on.
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


# --------------------------------------------------------------------------
# Earth: the NASA map, area-averaged to 256x256 (raster.box_reduce, in whole
# numbers) and mirrored east-west
# --------------------------------------------------------------------------

def read_ppm(data):
    """Parse a binary PPM (P6, maxval 255) -> (width, height, pixel bytes)."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while pos < len(data) and data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while pos < len(data) and data[pos:pos + 1] not in (b"\n", b"\r"):
                pos += 1
            continue
        start = pos
        while pos < len(data) and not data[pos:pos + 1].isspace() and data[pos:pos + 1] != b"#":
            pos += 1
        if start == pos:
            raise ValueError("truncated PPM header")
        fields.append(data[start:pos])
    pos += 1  # exactly one whitespace byte separates the header from the pixels
    if fields[0] != b"P6":
        raise ValueError("expected a colour P6 PPM from djpeg, got %r" % fields[0])
    width, height, maxval = (int(v) for v in fields[1:])
    if maxval != 255:
        raise ValueError("expected 8-bit PPM, maxval is %d" % maxval)
    pixels = data[pos:pos + width * height * 3]
    if len(pixels) != width * height * 3:
        raise ValueError("PPM pixel data is truncated")
    return width, height, pixels


def make_earth(jpeg_path):
    if not os.path.isfile(jpeg_path):
        sys.exit("make_images: %s not found (apt-get install xplanet-images)" % jpeg_path)
    try:
        ppm = subprocess.run(["djpeg", "-pnm", jpeg_path], check=True,
                             stdout=subprocess.PIPE).stdout
    except FileNotFoundError:
        sys.exit("make_images: djpeg not found (apt-get install libjpeg-turbo-progs)")
    width, height, src = read_ppm(ppm)

    # The source is equirectangular: longitude -180..+180 left to right,
    # north at the top.
    rows = raster.box_reduce(width, height, src, SIZE, SIZE)
    for row in rows:
        # The globe's mesh runs its longitude clockwise seen from above the
        # north pole, i.e. texture s grows westward.  Mirror the map east-west
        # so that continents read correctly on the sphere; north stays up.
        # The left/right edge of the texture is the 180-degree meridian seam.
        row.reverse()
    return rows


# --------------------------------------------------------------------------
# Shared sphere geometry for the procedural moon
# --------------------------------------------------------------------------

def texel_directions():
    """Unit vector on the sphere for the centre of every texel.

    Column x is longitude (a full turn across the texture), row y is latitude
    from the north pole (top) to the south pole (bottom), like the Earth map.
    Working on the sphere, not the flat texture, keeps the moon seamless at
    the left/right edge and keeps craters round near the poles.
    """
    lon_cs = [(math.cos(2.0 * math.pi * (x + 0.5) / SIZE),
               math.sin(2.0 * math.pi * (x + 0.5) / SIZE)) for x in range(SIZE)]
    lat_cs = [(math.cos(math.pi * (0.5 - (y + 0.5) / SIZE)),
               math.sin(math.pi * (0.5 - (y + 0.5) / SIZE))) for y in range(SIZE)]
    dirs = []
    for y in range(SIZE):
        cl, sl = lat_cs[y]
        dirs.append([(cl * co, cl * so, sl) for co, so in lon_cs])
    return dirs, [c for c, _ in lat_cs]


class ValueNoise3D:
    """Smooth lattice value noise in 3-D, sampled on the sphere's surface."""

    def __init__(self, rng):
        perm = list(range(256))
        for i in range(255, 0, -1):          # Fisher-Yates with our own generator
            j = rng.below(i + 1)
            perm[i], perm[j] = perm[j], perm[i]
        self.perm = perm + perm
        self.values = [rng.uniform(-1.0, 1.0) for _ in range(256)]

    def __call__(self, x, y, z):
        fx, fy, fz = math.floor(x), math.floor(y), math.floor(z)
        tx, ty, tz = x - fx, y - fy, z - fz
        ix, iy, iz = int(fx) & 255, int(fy) & 255, int(fz) & 255
        # smoothstep fade so the lattice does not show as creases
        ux = tx * tx * (3.0 - 2.0 * tx)
        uy = ty * ty * (3.0 - 2.0 * ty)
        uz = tz * tz * (3.0 - 2.0 * tz)
        p, v = self.perm, self.values
        a0, a1 = p[ix] + iy, p[ix + 1] + iy
        c000 = v[p[p[a0] + iz]]
        c001 = v[p[p[a0] + iz + 1]]
        c010 = v[p[p[a0 + 1] + iz]]
        c011 = v[p[p[a0 + 1] + iz + 1]]
        c100 = v[p[p[a1] + iz]]
        c101 = v[p[p[a1] + iz + 1]]
        c110 = v[p[p[a1 + 1] + iz]]
        c111 = v[p[p[a1 + 1] + iz + 1]]
        x00 = c000 + ux * (c100 - c000)
        x01 = c001 + ux * (c101 - c001)
        x10 = c010 + ux * (c110 - c010)
        x11 = c011 + ux * (c111 - c011)
        y0 = x00 + uy * (x10 - x00)
        y1 = x01 + uy * (x11 - x01)
        return y0 + uz * (y1 - y0)

    def fbm(self, x, y, z, octaves, base_freq):
        total, amp, freq, norm = 0.0, 1.0, base_freq, 0.0
        for o in range(octaves):
            # offset each octave so their lattices do not line up at the origin
            off = 17.31 * o
            total += amp * self(x * freq + off, y * freq + off, z * freq - off)
            norm += amp
            amp *= 0.5
            freq *= 2.0
        return total / norm


# --------------------------------------------------------------------------
# Moon: grey highlands, darker maria, many craters
# --------------------------------------------------------------------------

MOON_SEED = 0x6B657374726176    # fixed so the texture never changes
STARS_SEED = 0x73746172733031


def make_moon():
    rng = SplitMix64(MOON_SEED)
    noise = ValueNoise3D(rng)
    dirs, lat_cos = texel_directions()
    texel_w = 2.0 * math.pi / SIZE     # angular width of a texel at the equator
    texel_h = math.pi / SIZE           # angular height of a texel

    # Heights are in the same unit as distances on the unit sphere, so slopes
    # come out as real gradients and a crater's depth can be set as a
    # fraction of its width.
    height = [[0.0] * SIZE for _ in range(SIZE)]
    albedo = [[0.0] * SIZE for _ in range(SIZE)]

    # Maria: a few broad dark basins with ragged, noise-perturbed shorelines.
    # Each is a cluster of overlapping lobes so none looks like a plain disc.
    maria = []
    for _ in range(5):
        cx, cy, cz = rng.unit_vector()
        while abs(cz) > 0.6:           # like the real ones, keep them off the poles
            cx, cy, cz = rng.unit_vector()
        for lobe in range(3):
            ox, oy, oz = rng.unit_vector()
            k = 0.0 if lobe == 0 else 0.35
            lx, ly, lz = cx + k * ox, cy + k * oy, cz + k * oz
            n = math.sqrt(lx * lx + ly * ly + lz * lz)
            maria.append(((lx / n, ly / n, lz / n), rng.uniform(0.22, 0.42)))
    mare = [[0.0] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        mrow = mare[y]
        for x, (px, py, pz) in enumerate(dirs[y]):
            wobble = 0.6 * noise.fbm(px - 3.3, py + 4.4, pz + 1.1, 4, 3.0)
            m = 0.0
            for (cx, cy, cz), radius in maria:
                dx, dy, dz = px - cx, py - cy, pz - cz
                q = math.sqrt(dx * dx + dy * dy + dz * dz) / radius + wobble
                if q < 1.0:
                    t = min(1.0, (1.0 - q) * 6.0)               # soft shore
                    m = max(m, t * t * (3.0 - 2.0 * t))
            mrow[x] = m

    # Base terrain: the highlands are bright and rough, the maria dark and
    # smooth; both get a fine mottling so no area is flat grey.
    for y in range(SIZE):
        hrow, arow, mrow = height[y], albedo[y], mare[y]
        for x, (px, py, pz) in enumerate(dirs[y]):
            m = mrow[x]
            rough = noise.fbm(px, py, pz, 5, 6.0)
            mottle = noise.fbm(px + 5.1, py - 2.7, pz + 9.3, 5, 10.0)
            hrow[x] = (1.0 - 0.8 * m) * 0.012 * rough - 0.004 * m
            arow[x] = 0.66 + 0.07 * mottle - 0.28 * m

    # Craters in three size classes: a few large, some medium, many small.
    # Maria are younger than the highlands, so they keep fewer craters.
    classes = ((7, 9.0, 16.0), (40, 3.5, 8.0), (380, 1.0, 3.2))
    for count, rmin, rmax in classes:
        placed = 0
        while placed < count:
            c = rng.unit_vector()
            r = rng.uniform(rmin, rmax) * texel_w
            keep = rng.uniform()
            if in_mare(c, maria) and keep < 0.6:
                continue
            stamp_crater(height, albedo, dirs, lat_cos, c, r,
                         depth=r * rng.uniform(0.16, 0.24),
                         floor_dark=rng.uniform(0.04, 0.10),
                         big=r > 8.0 * texel_w)
            placed += 1

    # Bake in a gentle low-sun shading so the craters read as relief even
    # where the scene light hits the moon face-on.
    light_x, light_y = -0.62, -0.48     # towards the upper left of the texture
    strength = 1.1
    rows = []
    for y in range(SIZE):
        up = height[max(y - 1, 0)]
        down = height[min(y + 1, SIZE - 1)]
        hrow, arow = height[y], albedo[y]
        # A texel is narrower on the sphere towards the poles and half as
        # tall as it is wide at the equator; measure slopes on the sphere.
        dx_len = 2.0 * texel_w * max(lat_cos[y], 0.05)
        dy_len = 2.0 * texel_h if 0 < y < SIZE - 1 else texel_h
        row = []
        for x in range(SIZE):
            gx = (hrow[(x + 1) % SIZE] - hrow[x - 1]) / dx_len
            gy = (down[x] - up[x]) / dy_len
            shade = 1.0 - strength * (gx * light_x + gy * light_y)
            shade = min(max(shade, 0.3), 1.5)
            v = 255.0 * arow[x] * shade
            # lunar grey, a hint warmer than neutral
            row.append((to_byte(v * 1.02), to_byte(v), to_byte(v * 0.96)))
        rows.append(row)
    return rows


def in_mare(c, maria):
    cx, cy, cz = c
    for (mx, my, mz), radius in maria:
        dx, dy, dz = cx - mx, cy - my, cz - mz
        if dx * dx + dy * dy + dz * dz < radius * radius:
            return True
    return False


def stamp_crater(height, albedo, dirs, lat_cos, c, r, depth, floor_dark, big):
    """Add one crater of chord radius r centred on unit vector c."""
    cx, cy, cz = c
    outer = 1.5                            # rim slope and ejecta reach 1.5 r
    reach = outer * r
    rim_h = 0.3 * depth
    reach2 = reach * reach
    clat = math.asin(max(-1.0, min(1.0, cz)))
    ccos = math.cos(clat)
    ang = 2.0 * math.asin(min(1.0, 0.5 * reach))   # chord -> arc
    # rows whose latitude band can touch the crater (one spare row each side)
    y0 = max(0, int((0.5 - (clat + ang) / math.pi) * SIZE) - 1)
    y1 = min(SIZE - 1, int((0.5 - (clat - ang) / math.pi) * SIZE) + 1)
    clon = math.atan2(cy, cx)
    ccol = (clon / (2.0 * math.pi)) * SIZE - 0.5
    for y in range(y0, y1 + 1):
        # Exact longitude half-width of the crater's footprint on this row:
        # |p - c|^2 = 2 - 2 (sin(lat) sin(clat) + cos(lat) cos(clat) cos(dlon)).
        # A simple reach / cos(lat) estimate is too narrow near the poles and
        # would cut craters off with a hard vertical edge.
        lat_sin = dirs[y][0][2]
        denom = lat_cos[y] * ccos
        num = 1.0 - 0.5 * reach2 - lat_sin * cz
        if denom <= 1e-12 or num <= -denom:
            xs = range(SIZE)
        elif num >= denom:
            continue
        else:
            half = math.acos(num / denom) / (2.0 * math.pi) * SIZE + 1.0
            first = int(math.floor(ccol - half))
            last = int(math.ceil(ccol + half))
            if last - first + 1 >= SIZE:
                xs = range(SIZE)       # near a pole the crater spans every column
            else:
                xs = [x % SIZE for x in range(first, last + 1)]
        drow, hrow, arow = dirs[y], height[y], albedo[y]
        for x in xs:
            px, py, pz = drow[x]
            dx, dy, dz = px - cx, py - cy, pz - cz
            d2 = dx * dx + dy * dy + dz * dz
            if d2 >= reach2:
                continue
            q = math.sqrt(d2) / r
            if q < 1.0:
                q2 = q * q
                # bowl rising to the rim crest at q = 1
                h = -depth * (1.0 - q2) + rim_h * q2 * q2
                if big:
                    # large craters: flattened floor and a small central peak
                    h = max(h, -0.7 * depth)
                    if q < 0.2:
                        t = 1.0 - q / 0.2
                        h += 0.45 * depth * t * t
                a = -floor_dark * (1.0 - q2) + 0.04 * q2 * q2 * q2
                # a new crater mostly erases the relief it lands on; the
                # blend reaches 1 at the rim so there is no step there
                hrow[x] = hrow[x] * (0.3 + 0.7 * q2) + h
            else:
                # outer rim slope and a faint bright ejecta apron
                t = (outer - q) / (outer - 1.0)
                hrow[x] += rim_h * t * t * t
                a = 0.03 * t * t
            arow[x] += a


# --------------------------------------------------------------------------
# Stars: a sparse, seamlessly tiling night sky
# --------------------------------------------------------------------------

def make_stars():
    rng = SplitMix64(STARS_SEED)
    sky = [[[0.0, 0.0, 0.0] for _ in range(SIZE)] for _ in range(SIZE)]

    # Mild star colours; most stars stay white.
    tints = [
        (0.78, 0.86, 1.00),   # hot blue-white
        (1.00, 0.94, 0.72),   # yellowish
        (1.00, 0.74, 0.62),   # reddish
    ]

    def tint_for():
        u = rng.uniform()
        if u < 0.16:
            return tints[0]
        if u < 0.28:
            return tints[1]
        if u < 0.35:
            return tints[2]
        return (1.0, 1.0, 1.0)

    def add(x, y, amount, tint):
        cell = sky[y % SIZE][x % SIZE]     # wrap: the sky is tiled edge to edge
        cell[0] += amount * tint[0]
        cell[1] += amount * tint[1]
        cell[2] += amount * tint[2]

    # Faint stars: single texels, skewed towards the dim end.
    for _ in range(190):
        x, y = rng.below(SIZE), rng.below(SIZE)
        add(x, y, 45.0 + 120.0 * rng.uniform() ** 2.2, tint_for())
    # Medium stars: single bright texels.
    for _ in range(24):
        x, y = rng.below(SIZE), rng.below(SIZE)
        add(x, y, 170.0 + 85.0 * rng.uniform(), tint_for())
    # Bright stars: a full-white core with a soft 3x3 glow.
    glow = ((0, 0, 1.0),
            (-1, 0, 0.38), (1, 0, 0.38), (0, -1, 0.38), (0, 1, 0.38),
            (-1, -1, 0.16), (1, -1, 0.16), (-1, 1, 0.16), (1, 1, 0.16))
    for _ in range(9):
        x, y = rng.below(SIZE), rng.below(SIZE)
        peak = 230.0 + 60.0 * rng.uniform()
        tint = tint_for()
        for dx, dy, w in glow:
            add(x + dx, y + dy, peak * w, tint)

    return [[(to_byte(r), to_byte(g), to_byte(b)) for r, g, b in row] for row in sky]


# --------------------------------------------------------------------------

def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("output_dir", nargs="?",
                        default=os.path.join(os.path.dirname(here), "data"),
                        help="where to write the .bmp files (default: the repository's data/)")
    parser.add_argument("--earth-jpeg", default=DEFAULT_EARTH_JPEG,
                        help="equirectangular Earth map (default: %(default)s)")
    args = parser.parse_args(argv)

    os.makedirs(args.output_dir, exist_ok=True)
    for name, build in (("earth.bmp", lambda: make_earth(args.earth_jpeg)),
                        ("moon.bmp", make_moon),
                        ("stars.bmp", make_stars)):
        path = os.path.join(args.output_dir, name)
        write_file_atomically(path, bmp_bytes(build()))
        print("wrote", path)


if __name__ == "__main__":
    main()
