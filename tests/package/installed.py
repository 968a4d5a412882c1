"""What the checks of an installed kestravo share: the texts the program must show, as the
tests hold them, and the judgement of a picture of its window. The package tests
(package_test.py) and the Debian package's own test (debian/tests/) both use them, so both look
for the same thing. Standard library only, since the Debian test runs with nothing of the build
at hand.
"""

import ast
import os
import re


def expected_text(source_dir, name):
    """A text the program must show, as the tests hold it in tests/support/expected_program.h:
    the C string literals after `name[] =`, joined, with their escapes decoded."""
    with open(os.path.join(source_dir, "tests", "support", "expected_program.h")) as header:
        definition = re.search(r"\b%s\[\]\s*=(.*?);" % name, header.read(), re.S).group(1)
    literals = re.findall(r'"((?:[^"\\]|\\.)*)"', definition)
    return "".join(ast.literal_eval('"%s"' % literal) for literal in literals)


def judge_picture(picture):
    """What is wrong with a picture of the starting view, or None; `picture` has a width, a
    height and pixel(x, y) -> (r, g, b). The textured sky is dark with stars (an untextured star
    box is white); the Earth in the middle of the window is blue and coloured (untextured, it is
    a grey ball)."""
    cx, cy = picture.width // 2, picture.height // 2
    sky = dark = stars = 0
    for y in range(0, picture.height, 2):
        for x in range(0, picture.width, 2):
            if abs(x - cx) < 80 and abs(y - cy) < 80:
                continue
            brightest = max(picture.pixel(x, y))
            sky += 1
            dark += brightest < 48
            stars += brightest > 128
    earth = coloured = blue = 0
    for y in range(cy - 8, cy + 8):
        for x in range(cx - 8, cx + 8):
            r, g, b = picture.pixel(x, y)
            earth += 1
            coloured += max(r, g, b) - min(r, g, b) > 20
            blue += b > r + 15
    problems = []
    if dark < 0.9 * sky:
        problems.append("the sky is not dark (%.0f%% dark): no star texture"
                        % (100.0 * dark / sky))
    if stars < 10:
        problems.append("the sky has %d bright points: no stars" % stars)
    if coloured < 0.5 * earth or blue < 0.2 * earth:
        problems.append("the middle is not the Earth's colours (%d%% coloured, %d%% blue)"
                        % (100 * coloured // earth, 100 * blue // earth))
    return "; ".join(problems) or None
