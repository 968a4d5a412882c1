#!/usr/bin/env python3
"""Write the window's icon, the pictures that kestravo's window carries for window lists and
Alt+Tab, as C++ source from the installed icons.

Usage:
  python3 tools/make_window_icon.py [OUTPUT]

OUTPUT defaults to the repository's src/app/window_icon.h. The window carries the icon at the
sizes window lists draw it: 16, 32 and 48 pixels. Each is the installed icon of that size where
there is one (data/icons/48x48), and otherwise the 256-pixel icon area-averaged down, which
divides evenly into the others. So the window shows the same picture as the desktop entry.
The pixels are built into the program rather than read from the installed PNG files at run
time: the program then needs no PNG library, and its window has its icon wherever it runs,
from its build folder as well as installed.

Standard library only; the same icons always give the same file.
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ left beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402  (found beside this script)
import raster  # noqa: E402

WINDOW_SIZES = (16, 32, 48)  # pixels, as window lists draw icons
LARGEST_ICON = 256           # pixels: the installed icon the missing sizes are reduced from
PIXELS_PER_LINE = 8          # of the written array

HEADER = """\
// The window's icon, at the sizes window lists draw it, in the layout of the _NET_WM_ICON
// property: each picture's width and height, then its pixels as 0xAARRGGBB, rows from the
// top. Written by tools/make_window_icon.py from the installed icons (data/icons/); make it
// again rather than edit it.
#pragma once

// clang-format off
inline constexpr unsigned long WINDOW_ICON[] = {
"""


def icon_path(icons_dir, size):
    return os.path.join(icons_dir, "%dx%d" % (size, size), "kestravo.png")


def window_picture(icons_dir, size):
    """The icon of `size` pixels: (r, g, b) triples, rows from the top, one list."""
    path = icon_path(icons_dir, size)
    if os.path.exists(path):
        picture = pngfile.read(path)
        if (picture.width, picture.height) != (size, size):
            raise ValueError("%s: %dx%d, not %dx%d"
                             % (path, picture.width, picture.height, size, size))
        rgb = picture.rgb
        return [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]
    largest = pngfile.read(icon_path(icons_dir, LARGEST_ICON))
    rows = raster.box_reduce(largest.width, largest.height, largest.rgb, size, size)
    return [pixel for row in rows for pixel in row]


def source(icons_dir):
    lines = [HEADER]
    for size in WINDOW_SIZES:
        lines.append("    // %d by %d pixels\n    %d, %d,\n" % (size, size, size, size))
        words = ["0xff%02x%02x%02x" % pixel for pixel in window_picture(icons_dir, size)]
        for start in range(0, len(words), PIXELS_PER_LINE):
            lines.append("    " + ", ".join(words[start:start + PIXELS_PER_LINE]) + ",\n")
    lines.append("};\n// clang-format on\n")
    return "".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.join(here, os.pardir)
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "src", "app",
                                                                 "window_icon.h")
    try:
        text = source(os.path.join(root, "data", "icons"))
        with open(output, "w") as file:
            file.write(text)
    except (OSError, ValueError) as error:
        print("make_window_icon.py: %s" % error, file=sys.stderr)
        return 1
    print(os.path.normpath(output))
    return 0


if __name__ == "__main__":
    sys.exit(main())
