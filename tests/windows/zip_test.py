#!/usr/bin/env python3
"""Tests of the Windows zip as scripts/windows.sh makes it, from this source tree.

The script runs once for all the cases, into OUT_DIR; the zip is then unpacked there for the
tests that run the program under Wine (wine_test.cpp).

    zip_test.py SOURCE_DIR OUT_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import unittest
import zipfile

SOURCE = None  # the source tree, from the command line
OUT = None     # the script's folder for this test
MAKE = None    # the script's run: its output and the zip's path

# The DLLs that come with every 64-bit Windows: the C runtime, the system's own libraries, and
# OpenGL 1.1 with GLU. Anything else (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll,
# freeglut.dll) would have to travel beside the program, and is missing on a fresh Windows.
SYSTEM_DLLS = {"ADVAPI32.DLL", "GDI32.DLL", "GLU32.DLL", "KERNEL32.DLL", "MSVCRT.DLL",
               "OPENGL32.DLL", "USER32.DLL", "WINMM.DLL", "SHELL32.DLL", "OLE32.DLL"}

# Each text file of the zip, and the file of the source tree it is made from (freeglut's licence
# comes from its source package: only its presence is checked).
TEXT_FILES = {
    "README.txt": "data/windows/README.txt",
    "LICENSE.txt": "LICENSE",
    "IMAGES.txt": "data/README.md",
    "FREEGLUT-COPYING.txt": None,
}
IMAGES = ["stars.bmp", "earth.bmp", "moon.bmp"]


def make_zip():
    """Runs the script; returns its output and the path of the zip it names last."""
    run = subprocess.run([os.path.join(SOURCE, "scripts/windows.sh"), OUT], text=True,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=1100)
    if run.returncode != 0:
        raise AssertionError("scripts/windows.sh failed:\n" + run.stdout)
    return run.stdout, run.stdout.strip().splitlines()[-1]


class WindowsZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.output, cls.path = MAKE
        cls.zip = zipfile.ZipFile(cls.path)
        cls.folder = os.path.basename(cls.path)[:-len(".zip")]

    def read(self, name):
        return self.zip.read(self.folder + "/" + name)

    def test_is_named_after_the_version(self):
        with open(os.path.join(SOURCE, "CMakeLists.txt")) as lists:
            version = re.search(r"project\(kestravo VERSION (\S+)", lists.read()).group(1)
        self.assertEqual(os.path.basename(self.path), f"kestravo-{version}-windows-x86_64.zip")

    def test_holds_one_folder_with_the_program_its_images_and_texts(self):
        expected = {self.folder + "/"} | {
            f"{self.folder}/{name}" for name in ["kestravo.exe", *IMAGES, *TEXT_FILES]}
        self.assertEqual(set(self.zip.namelist()), expected)

    def test_images_are_the_programs_own(self):
        for name in IMAGES:
            with self.subTest(name), open(os.path.join(SOURCE, "data", name), "rb") as image:
                self.assertEqual(self.read(name), image.read())

    def test_texts_have_windows_line_ends_and_their_sources_words(self):
        for name, source in TEXT_FILES.items():
            with self.subTest(name):
                text = self.read(name)
                self.assertTrue(text.endswith(b"\r\n"))
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "a bare LF")
                self.assertEqual(text.count(b"\r"), text.count(b"\r\n"), "a bare CR")
                if source is not None:
                    with open(os.path.join(SOURCE, source), "rb") as original:
                        self.assertEqual(text.replace(b"\r\n", b"\n"), original.read())
        self.assertIn(b"freeglut", self.read("FREEGLUT-COPYING.txt").lower())
        self.assertIn(b"Credit: NASA, Visible Earth", self.read("IMAGES.txt"))

    def test_readme_names_every_control(self):
        readme = self.read("README.txt").decode()
        for control in ["W / S", "A / D", "Z / X", "drag with any mouse button",
                        "right mouse button held", "kestravo.exe", "console window"]:
            self.assertIn(control, readme)

    def test_program_imports_only_windows_own_dlls(self):
        program = os.path.join(OUT, "unpacked", self.folder, "kestravo.exe")
        headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", program], text=True,
                                 stdout=subprocess.PIPE, check=True).stdout
        imported = {name.upper() for name in re.findall(r"DLL Name: (\S+)", headers)}
        self.assertIn("OPENGL32.DLL", imported)
        self.assertEqual(imported - SYSTEM_DLLS, set())

    def test_a_second_run_uses_the_fetched_source_and_makes_the_same_zip(self):
        with open(self.path, "rb") as first:
            before = first.read()
        output, path = make_zip()
        self.assertEqual(path, self.path)
        self.assertNotIn("Fetching", output)
        self.assertNotIn("Building freeglut", output)
        with open(path, "rb") as second:
            self.assertEqual(second.read(), before, "the same sources gave another zip")


def main():
    global SOURCE, OUT, MAKE
    SOURCE, OUT = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    MAKE = make_zip()
    # Unpacked for the tests under Wine, as a user unpacks it.
    unpacked = os.path.join(OUT, "unpacked")
    shutil.rmtree(unpacked, ignore_errors=True)
    zipfile.ZipFile(MAKE[1]).extractall(unpacked)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
