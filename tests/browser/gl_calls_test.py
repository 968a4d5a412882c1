#!/usr/bin/env python3
"""No GL, GLU or GLUT call of the web page's program passes its batcher by.

In the browser build web/browser_gl.h sends every call of the program's to the batcher
(web/batch.h), which draws what it has collected before the call acts. A call that went
straight to GL would act before triangles the program sent earlier were drawn. So the
program's objects, as emscripten compiled them for the page, may import no GL, GLU or GLUT
function at all: each one they call must be a batched_ function. A function the program starts
to call that the batcher does not know shows up here by name.

    gl_calls_test.py OBJECT_LIST    (program-objects.txt of the web build: one object a line)
"""

import re
import shutil
import subprocess
import sys
import unittest

OBJECT_LIST = None  # the file naming the objects, from the command line

GL_FUNCTION = re.compile(r"^(gl|glu|glut)[A-Z]\w*$")  # a C entry point of GL, GLU or GLUT
BATCHED = re.compile(r"^batched_((?:gl|glu|glut)[A-Z]\w*)\(")  # a batcher function, demangled


def imports_of(obj):
    """The functions and variables an object uses but does not define, demangled."""
    nm = shutil.which("llvm-nm") or shutil.which("llvm-nm-14")
    if nm is None:
        raise RuntimeError("llvm-nm is missing (Debian: llvm, which emscripten brings)")
    out = subprocess.run([nm, "--undefined-only", "--demangle", "--format=just-symbols", obj],
                         check=True, capture_output=True, text=True).stdout
    return [line.strip() for line in out.splitlines() if line.strip()]


class ProgramGlCalls(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(OBJECT_LIST) as listing:
            cls.objects = [line.strip() for line in listing if line.strip()]
        cls.imports = {obj: imports_of(obj) for obj in cls.objects}

    def test_the_list_names_the_program_objects_main_and_the_scene(self):
        names = [obj.rsplit("/", 1)[-1] for obj in self.objects]
        for expected in ("main.cpp.o", "frame.cpp.o", "sphere.cpp.o", "starbox.cpp.o"):
            self.assertIn(expected, names)

    def test_no_object_calls_gl_glu_or_glut_past_the_batcher(self):
        slipped = {obj: sorted(name for name in names if GL_FUNCTION.match(name))
                   for obj, names in self.imports.items()}
        slipped = {obj: names for obj, names in slipped.items() if names}
        self.assertEqual(slipped, {}, "these calls reach GL without the batcher: add them to "
                         "web/batch.h and web/browser_gl.h")

    def test_the_frame_and_the_start_reach_gl_through_the_batcher(self):
        # The calls that only a working redirection turns into batched_ ones: so the test
        # above cannot pass on objects that call nothing.
        batched = {match.group(1) for names in self.imports.values() for name in names
                   if (match := BATCHED.match(name))}
        for call in ("glBegin", "glVertex3f", "glEnd", "glClear", "glutSwapBuffers",
                     "gluPerspective", "glutInit", "glMaterialfv"):
            self.assertIn(call, batched)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    OBJECT_LIST = sys.argv.pop()
    unittest.main()
