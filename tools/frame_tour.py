#!/usr/bin/env python3
"""Makes the frame tour, docs/frame.md: one frame of the real kestravo, built up body by body.

The pictures come from the program's own GL calls. The tour flies the real kestravo to a view
where the sun, the Earth and the Moon are all in the picture, records its calls with apitrace,
and keeps the start-up calls and one frame, the FRAME-th. Replaying them with a snapshot after
the glEnd that closes each body shows the picture as it stands after each stage. The "what if"
pictures are the same calls with one of them changed: left out with `apitrace trim`, or given
another value with `apitrace sed`. The document is tools/frame_tour.md.in with its marks filled
in, and its code is quoted from src/scene/frame.cpp as the file stands.

Usage:
  tools/frame_tour.py [--build-dir DIR] [--no-build] [--out DIR]
  tools/frame_tour.py --print-view

  --build-dir DIR  the CMake build to use, configured and built here as far as the tour needs
                   (default: build/)
  --no-build       use the build as it is, without building (the tour's test does, while
                   other tests run the same programs)
  --out DIR        where to write frame.md and images/frame/ (default: the repository's docs/)
  --print-view     print the frame's number and the keys that fly to the view, one a line,
                   and do nothing else (the tour's test flies the running program there)

Needs apitrace (Debian: apitrace, apitrace-tracers) and what the build needs. Every program
runs on a private virtual display, so nothing shows on the screen. Once built, a run takes
seconds.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402  (found beside this script)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATE = os.path.join(ROOT, "tools", "frame_tour.md.in")
FRAME_SOURCE = os.path.join(ROOT, "src", "scene", "frame.cpp")
PICTURES = os.path.join("images", "frame")  # beside frame.md

# The view, reached from the start with the program's own keys: a turn of 5 degrees right and
# 5 down, 1200 steps of half a unit forward (past the Earth, a little below it, and far beyond
# it), then 150 degrees to the left and 10 up, toward the sun.
VIEW_KEYS = [("d", 1), ("z", 1), ("w", 1200), ("a", 30), ("x", 2)]
# The frame shown: its animation step, one degree of the Earth's spin a frame.
FRAME = 120
# Size of the crops that show a small change at full resolution, in pixels.
CROP_WIDTH, CROP_HEIGHT = 200, 150

# The bodies of a frame, in the order it draws them: each is a run of glBegin/glEnd blocks.
BODIES = ["star box", "sun core", "halo", "Earth", "Moon"]

# The stage pictures: name, the body whose last glEnd it is taken after (None: after the
# clear), and whether the change is small enough to show as a crop around it.
STAGES = [
    ("1-cleared", None, False),
    ("2-star-box", "star box", False),
    ("3-sun-core", "sun core", True),
    ("4-halo", "halo", True),
    ("5-earth", "Earth", True),
    ("6-moon", "Moon", False),
]

# The "what if" pictures: name, the stage they stand beside, and their one change to the calls:
# ("drop", call) leaves out the call that matches; ("sed", call, search, replace) gives that
# call another value.
WHAT_IFS = [
    ("3-sun-core-textured", "3-sun-core", ("drop", "glDisable(cap = GL_TEXTURE_2D)")),
    ("4-halo-no-blend", "4-halo", ("drop", "glEnable(cap = GL_BLEND)")),
    ("5-earth-replace", "5-earth",
     ("sed", "glTexEnvf(target = GL_TEXTURE_ENV, pname = GL_TEXTURE_ENV_MODE, param = GL_MODULATE)",
      "GL_MODULATE", "GL_REPLACE")),
    ("6-moon-cull-front", "6-moon", ("sed", "glCullFace(mode = GL_BACK)", "GL_BACK", "GL_FRONT")),
]


def say(message):
    print("frame tour: " + message, flush=True)


def fail(message):
    sys.exit("frame tour: " + message)


def run(command, **options):
    """Runs a command; its failure ends the tour with its output."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            encoding="utf-8", errors="replace", **options)
    if result.returncode != 0:
        fail("%s failed:\n%s" % (" ".join(command[:3]), result.stdout))
    return result.stdout


def view_keys():
    return "".join(key * times for key, times in VIEW_KEYS)


# --- Building -------------------------------------------------------------------------------

def build(build_dir, building):
    """Configures the build if it is new and builds the program and the two tools; returns
    their paths."""
    tools = os.path.join(build_dir, "tools")
    programs = (os.path.join(build_dir, "kestravo"), os.path.join(tools, "kestravo-screenshot"),
                os.path.join(tools, "kestravo-private-display"))
    if building:
        if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
            say("configuring %s" % build_dir)
            run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"])
        say("building kestravo and the tools that drive it")
        run(["cmake", "--build", build_dir, "--parallel", str(os.cpu_count() or 1), "--target"]
            + [os.path.basename(program) for program in programs])
    for program in programs:
        if not os.access(program, os.X_OK):
            fail("%s is not built" % program)
    return programs


# --- Recording ------------------------------------------------------------------------------

def record(kestravo, screenshot, work):
    """Flies the real program to the view under apitrace; returns the trace's path."""
    trace = os.path.join(work, "kestravo.trace")
    # The screenshot tool starts the program it is given in data/: this one is kestravo
    # under apitrace.
    traced = os.path.join(work, "traced-kestravo")
    with open(traced, "w", encoding="utf-8") as script:
        script.write('#!/bin/sh\nexec apitrace trace --output="%s" "%s" "$@"\n' % (trace, kestravo))
    os.chmod(traced, 0o755)
    say("recording the real kestravo on a private display, flown to the view with %d key presses"
        % len(view_keys()))
    # The keys go in as soon as the first frame is up; the frames after them, FRAME at least,
    # make sure that the recording holds frame FRAME with the view complete.
    run([screenshot, "--private-display", "--program", traced, "--keys", view_keys(),
         "--wait-frames", str(FRAME), "--timeout", "120", os.path.join(work, "window.png")])
    return trace


CALL = re.compile(r"^(\d+) (\w+)\((.*)\)")


def dump(trace, *options):
    """The recorded calls as (number, text) pairs, text being the call as apitrace writes it."""
    text = run(["apitrace", "dump", "--color=never", "--multiline=no"] + list(options) + [trace])
    calls = []
    for line in text.splitlines():
        match = CALL.match(line)
        if match:
            calls.append((int(match.group(1)), line[len(match.group(1)) + 1:]))
    return calls


def name_of(call_text):
    return call_text.split("(", 1)[0]


def frame_ranges(trace):
    """The first and the last call of every frame: from its glClear to its glXSwapBuffers."""
    ranges = []
    start = None
    for number, text in dump(trace, "--grep=^(glClear|glXSwapBuffers)$"):
        if name_of(text) == "glClear":
            start = number
        elif start is not None:
            ranges.append((start, number))
            start = None
    return ranges


def cut_frame(trace, work):
    """Trims the recording to its start-up and frame FRAME, with the frame before it; fails if
    the view was not complete by then. Returns the trimmed trace, whose calls are numbered
    afresh from 0."""
    ranges = frame_ranges(trace)
    if len(ranges) < FRAME:
        fail("the recording holds %d frames, fewer than %d" % (len(ranges), FRAME))
    first, last = ranges[FRAME - 1]
    # One pass over the recording for both frames: it is long.
    both = dump(trace, "--calls=%d-%d,%d-%d" % (first, last, *ranges[-1]))
    frame = [call for call in both if call[0] <= last]
    final = [call for call in both if call[0] >= ranges[-1][0]]
    # The keys have all arrived when the frame differs from the recording's last one only in
    # the animation: the Earth's spin and the Moon's place on its orbit, two glRotatef calls.
    changed = [a for a, b in zip(frame, final) if a[1] != b[1]]
    if len(frame) != len(final) or len(changed) > 2 or \
            any(name_of(text) != "glRotatef" for _, text in changed):
        fail("frame %d was drawn before the keys had all arrived" % FRAME)
    # Everything before the first frame is the start-up: the window, the textures, the light
    # and the fixed state. Each frame sets up the rest itself, but the replayer gives its
    # window the recorded size only at the first swap, so the frame before goes along.
    trimmed = os.path.join(work, "frame.trace")
    run(["apitrace", "trim", "--calls=0-%d,%d-%d" % (ranges[0][0] - 1, ranges[FRAME - 2][0], last),
         "--output=" + trimmed, trace])
    return trimmed


def stage_calls(trace):
    """The calls of a trace's last frame after which each stage is complete: the frame's
    glClear, and the glEnd that closes each body, a body being a run of glBegin/glEnd blocks
    with nothing but more geometry between them. Also returns all the calls, as dump gives
    them."""
    calls = dump(trace)
    starts = [i for i, (_, text) in enumerate(calls) if name_of(text) == "glClear"][-1:]
    if not starts:
        fail("%s holds no frame" % trace)
    geometry = ("glBegin", "glTexCoord2f", "glNormal3f", "glVertex3f", "glEnd")
    ends = []
    for (number, text), (_, after) in zip(calls[starts[0]:], calls[starts[0] + 1:]):
        if name_of(text) == "glEnd" and name_of(after) not in geometry:
            ends.append(number)
    if len(ends) != len(BODIES):
        fail("the frame draws %d bodies, not the %d the tour describes" % (len(ends), len(BODIES)))
    body_end = dict(zip(BODIES, ends))
    at = {name: body_end[body] if body else calls[starts[0]][0] for name, body, _ in STAGES}
    return at, calls


# --- Replaying ------------------------------------------------------------------------------

def replay(private_display, trace, calls, folder):
    """Replays the trace on a private display with a snapshot after each call; returns the
    pictures by call number."""
    os.makedirs(folder, exist_ok=True)
    run([private_display, "apitrace", "replay", "--call-nos=yes",
         "--snapshot-prefix=" + folder + "/", "--snapshot=" + ",".join(str(c) for c in calls),
         trace])
    pictures = {}
    for call in calls:
        path = os.path.join(folder, "%010d.png" % call)
        if not os.path.exists(path):
            fail("the replay took no snapshot after call %d" % call)
        pictures[call] = pngfile.read(path)
    return pictures


def changed_box(before, after):
    """The smallest box (left, top, right, bottom; right and bottom excluded) around every
    pixel that differs between two pictures of one size; None if none does."""
    stride = before.width * 3
    rows = [y for y in range(before.height)
            if before.rgb[y * stride:(y + 1) * stride] != after.rgb[y * stride:(y + 1) * stride]]
    if not rows:
        return None
    columns = [x for x in range(before.width)
               if any(before.pixel(x, y) != after.pixel(x, y) for y in rows)]
    return (columns[0], rows[0], columns[-1] + 1, rows[-1] + 1)


def crop_box(before, after):
    """A CROP_WIDTH x CROP_HEIGHT box of the frame centred on what changed from before to after."""
    changed = changed_box(before, after)
    if changed is None:
        fail("a stage changed nothing in the picture")
    centre_x = (changed[0] + changed[2]) // 2
    centre_y = (changed[1] + changed[3]) // 2
    left = min(max(centre_x - CROP_WIDTH // 2, 0), before.width - CROP_WIDTH)
    top = min(max(centre_y - CROP_HEIGHT // 2, 0), before.height - CROP_HEIGHT)
    return (left, top, left + CROP_WIDTH, top + CROP_HEIGHT)


def cut(picture, box):
    left, top, right, bottom = box
    rgb = bytearray()
    for y in range(top, bottom):
        start = (y * picture.width + left) * 3
        rgb += picture.rgb[start:start + (right - left) * 3]
    return pngfile.Image(right - left, bottom - top, rgb)


def what_if_trace(trace, calls, change, work, name):
    """The trace with its one change, made to the last call that matches: the shown frame's
    own, or the start-up's for state that only the start-up sets."""
    kind, call_text = change[0], change[1]
    matches = [number for number, text in calls if text == call_text]
    if not matches:
        fail("no call %s to change" % call_text)
    call = matches[-1]
    edited = os.path.join(work, name + ".trace")
    if kind == "drop":
        run(["apitrace", "trim", "--calls=0-%d,%d-" % (call - 1, call + 1), "--output=" + edited,
             trace])
    else:
        run(["apitrace", "sed", "--calls=%d" % call, "-e", "s/%s/%s/" % change[2:],
             "--output=" + edited, trace])
    return edited


# --- The document ---------------------------------------------------------------------------

def quote(source_lines, first, last):
    """The lines of frame.cpp from the first that contains `first` to the next that contains
    `last`, with their common indent removed."""
    starts = [i for i, line in enumerate(source_lines) if first in line]
    if len(starts) != 1:
        fail('"%s" is on %d lines of frame.cpp, not one' % (first, len(starts)))
    for end in range(starts[0], len(source_lines)):
        if last in source_lines[end]:
            break
    else:
        fail('no line with "%s" after "%s" in frame.cpp' % (last, first))
    lines = source_lines[starts[0]:end + 1]
    indent = min(len(line) - len(line.lstrip()) for line in lines if line.strip())
    return "```cpp\n" + "".join(line[indent:] if line.strip() else "\n" for line in lines) + "```"


def picture_markdown(name, alt, crops):
    text = "![%s](%s/%s.png)" % (alt, PICTURES, name)
    if name in crops:
        left, top, right, bottom = crops[name]
        text += ("\n\n*A %dx%d crop of the 640x480 frame at full resolution, from (%d, %d).*"
                 % (right - left, bottom - top, left, top))
    return text


def write_document(path, crops):
    with open(FRAME_SOURCE, encoding="utf-8") as source:
        source_lines = source.readlines()
    with open(TEMPLATE, encoding="utf-8") as template:
        text = template.read()
    # The template's own notes, between {# and #}, are for whoever edits it.
    text = re.sub(r"\{#.*?#\}\n?", "", text, flags=re.S)
    presses = ["%s %s" % (key.upper(), {1: "once", 2: "twice"}.get(times, "%d times" % times))
               for key, times in VIEW_KEYS]
    keys = ", ".join(presses[:-1]) + " and " + presses[-1]
    fill = {
        "frame": lambda: str(FRAME),
        "keys": lambda: keys,
        "quote": lambda first, last: quote(source_lines, first, last),
        "picture": lambda name, alt: picture_markdown(name, alt, crops),
    }

    def expand(match):
        words = re.findall(r'"([^"]*)"|(\S+)', match.group(1))
        words = [quoted or bare for quoted, bare in words]
        if words[0] not in fill:
            fail("the template has an unknown mark {{%s}}" % match.group(1))
        return fill[words[0]](*words[1:])

    with open(path, "w", encoding="utf-8") as out:
        out.write(re.sub(r"\{\{(.*?)\}\}", expand, text))


# --- The whole tour -------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"))
    parser.add_argument("--print-view", action="store_true")
    options = parser.parse_args()
    if options.print_view:
        print(FRAME)
        print(view_keys())
        return
    for program in ("apitrace", "cmake"):
        if shutil.which(program) is None:
            fail("%s is missing (Debian: see scripts/setup.sh test)" % program)

    kestravo, screenshot, private_display = build(os.path.abspath(options.build_dir),
                                                  not options.no_build)
    out_pictures = os.path.join(options.out, PICTURES)
    os.makedirs(out_pictures, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="kestravo-tour-") as work:
        trace = record(kestravo, screenshot, work)
        say("cutting frame %d out of the recording, and finding where each body ends" % FRAME)
        trimmed = cut_frame(trace, work)
        at, calls = stage_calls(trimmed)

        say("replaying it with a snapshot after each stage")
        pictures = replay(private_display, trimmed, sorted(at.values()), work + "/stages")
        stage_pictures = {name: pictures[at[name]] for name, _, _ in STAGES}
        crops = {}
        for (name, _, small), (previous, _, _) in zip(STAGES[1:], STAGES):
            if small:
                crops[name] = crop_box(stage_pictures[previous], stage_pictures[name])

        for name, beside, change in WHAT_IFS:
            say("what if: %s" % name)
            edited = what_if_trace(trimmed, calls, change, work, name)
            edited_at, _ = stage_calls(edited)
            stage_pictures[name] = replay(private_display, edited, [edited_at[beside]],
                                          work + "/" + name)[edited_at[beside]]
            if beside in crops:
                crops[name] = crops[beside]

        for name, picture in stage_pictures.items():
            if name in crops:
                picture = cut(picture, crops[name])
            pngfile.write(os.path.join(out_pictures, name + ".png"), picture)
    write_document(os.path.join(options.out, "frame.md"), crops)
    say("wrote %s and %d pictures in %s" % (os.path.join(options.out, "frame.md"),
                                            len(stage_pictures), out_pictures))


if __name__ == "__main__":
    main()
