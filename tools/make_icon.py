#!/usr/bin/env python3
"""Make kestravo's desktop icons from a screenshot of the program's own window.

Usage:
  python3 tools/make_icon.py SCREENSHOT.png [OUTPUT_DIR] [--crop X,Y,SIDE] [--sizes 256,48]

Cuts a square out of the screenshot (by default the largest one centred in it), reduces it to
each size with an exact area-averaging (box) filter and writes OUTPUT_DIR/NxN/kestravo.png for
every size N. OUTPUT_DIR defaults to the repository's data/icons/.

The committed icons were made from the program flown close to the Earth, under an X display:

  build/tools/kestravo-screenshot --keys "$(python3 -c 'print("w" * 647)')" /tmp/earth.png
  python3 tools/make_icon.py /tmp/earth.png --crop 98,19,440

647 steps forward take the eye from its starting point to 30 units from the Earth's centre,
where the globe fills most of the window. The web page's app icons, of 192 and 512 pixels, are
the same view in a larger window, since a 640x480 window holds no 512-pixel square of the
globe; the square is the one above scaled by the window's height (720/480), and the picture
is the one of frame 375, where the Earth, a turn further on, shows the face of the icons above:

  build/tools/kestravo-screenshot --private-display --window-size 720x720 --stop-at-frame 375 \
      --keys "$(python3 -c 'print("w" * 647)')" /tmp/earth-720.png
  python3 tools/make_icon.py /tmp/earth-720.png --crop 27,28,660 --sizes 512,192

Standard library only; the same screenshot always gives the same icon files.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ left beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402  (found beside this script)
import raster  # noqa: E402

DEFAULT_SIZES = (256, 48)


def crop(image, x, y, side):
    if x < 0 or y < 0 or x + side > image.width or y + side > image.height or side <= 0:
        raise ValueError("the square %d,%d,%d does not fit in the %dx%d picture"
                         % (x, y, side, image.width, image.height))
    rgb = bytearray()
    for row in range(y, y + side):
        start = (row * image.width + x) * 3
        rgb += image.rgb[start:start + side * 3]
    return pngfile.Image(side, side, rgb)


def reduce(image, width, height):
    """Area-averages the picture down to width x height (raster.box_reduce)."""
    rows = raster.box_reduce(image.width, image.height, image.rgb, width, height)
    return pngfile.Image(width, height, bytearray(v for row in rows for pixel in row for v in pixel))


def parse_numbers(text, count=None):
    """Comma-separated whole numbers: exactly `count` of them, or at least one."""
    try:
        numbers = [int(part) for part in text.split(",")]
    except ValueError:
        numbers = []
    if not numbers or (count is not None and len(numbers) != count):
        raise argparse.ArgumentTypeError("%r: expected %s comma-separated whole numbers"
                                         % (text, count or "one or more"))
    return numbers


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Make kestravo's icons from a screenshot.")
    parser.add_argument("screenshot")
    parser.add_argument("output_dir", nargs="?",
                        default=os.path.join(here, os.pardir, "data", "icons"))
    parser.add_argument("--crop", type=lambda text: parse_numbers(text, 3),
                        help="X,Y,SIDE of the square to use (default: the centred one)")
    parser.add_argument("--sizes", type=parse_numbers,
                        default=list(DEFAULT_SIZES), help="icon sizes in pixels (default 256,48)")
    args = parser.parse_args()

    try:
        picture = pngfile.read(args.screenshot)
        if args.crop:
            x, y, side = args.crop
        else:
            side = min(picture.width, picture.height)
            x, y = (picture.width - side) // 2, (picture.height - side) // 2
        square = crop(picture, x, y, side)
        for size in args.sizes:
            if not 0 < size <= side:
                raise ValueError("an icon of %d pixels cannot come from a square of %d"
                                 % (size, side))
            folder = os.path.join(args.output_dir, "%dx%d" % (size, size))
            os.makedirs(folder, exist_ok=True)
            path = os.path.join(folder, "kestravo.png")
            pngfile.write(path, reduce(square, size, size))
            print(os.path.normpath(path))
    except (OSError, ValueError) as error:
        print("make_icon.py: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
