#!/usr/bin/env python3
"""Tests of kestravo as it is installed: the Debian package that debian/ builds, and
`cmake --install`.

Each test case class is one ctest test (tests/package/CMakeLists.txt):

  BuildTest      builds the source and binary packages with dpkg-buildpackage -us -uc in a
                 scratch copy of the source, unpacks the binary package into a scratch root, and
                 installs the build tree with `cmake --install` under a scratch prefix; the other
                 classes read what it leaves in the work folder
  ContentsTest   the package's control fields and dependencies, the files of both installed
                 trees, the manual page and the desktop entry
  StandardsTest  what Debian and software centres check: lintian on the .changes, AppStream's
                 validator on the unpacked tree, the machine-readable copyright file, and the
                 version in the change log and the AppStream releases
  LauncherTest   the installed launcher started from an unrelated folder, in several ways,
                 without a display: its output, its arguments and its exit status
  DisplayTest    the same launchers on private X displays: the controls text, and a picture of
                 the window showing that the images were found
  SystemTest     opt-in, as root: `apt-get install` of the package on this machine, a run of the
                 installed `kestravo`, then `apt-get purge`, after which nothing of it may be left

  package_test.py --source-dir DIR --build-dir DIR --work-dir DIR --version V --screenshot TOOL
                  [unittest's arguments, such as ContentsTest]

Nothing but SystemTest touches the machine outside the work folder. The package built in a
clean Debian root, and autopkgtest and piuparts on it, are scripts/debian-package.sh's.
"""

import argparse
import fnmatch
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
import installed  # noqa: E402  (beside this file)

# Every file an installation holds, relative to its prefix, with its mode; nothing else may be
# there.
INSTALLED_FILES = {
    "bin/kestravo": 0o755,
    "libexec/kestravo/kestravo": 0o755,
    "share/kestravo/earth.bmp": 0o644,
    "share/kestravo/moon.bmp": 0o644,
    "share/kestravo/stars.bmp": 0o644,
    "share/man/man6/kestravo.6.gz": 0o644,
    "share/applications/kestravo.desktop": 0o644,
    "share/icons/hicolor/48x48/apps/kestravo.png": 0o644,
    "share/icons/hicolor/256x256/apps/kestravo.png": 0o644,
    "share/doc/kestravo/README.images.md.gz": 0o644,
    "share/doc/kestravo/copyright": 0o644,
    "share/doc/kestravo/changelog.gz": 0o644,
    "share/metainfo/invalid.kestravo.Kestravo.metainfo.xml": 0o644,
}
LAUNCHER = "bin/kestravo"
PROGRAM = "libexec/kestravo/kestravo"
COPYRIGHT = "share/doc/kestravo/copyright"
CHANGELOG = "share/doc/kestravo/changelog.gz"
METAINFO = "share/metainfo/invalid.kestravo.Kestravo.metainfo.xml"

MANUAL_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "CONTROLS", "FILES", "ENVIRONMENT",
                   "EXIT STATUS"]
NO_DISPLAY = ":kestravo-nowhere"  # a display name that no X server answers to
PATIENCE = 600  # seconds a package build may take on a loaded machine
SKIPPED = 77  # ctest's SKIP_RETURN_CODE for these tests

# Set by main() from the command line.
ARGS = None


def run(command, **kwargs):
    """Runs a command to the end and returns the completed process, output as text."""
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(command, text=True, check=False, **kwargs)


def run_or_fail(command, **kwargs):
    """Runs a command that must succeed for the test to go on; its output shows if it fails."""
    result = run(command, **kwargs)
    if result.returncode != 0:
        raise AssertionError("command failed (%d): %s\n%s%s" % (
            result.returncode, " ".join(command), result.stdout, result.stderr))
    return result


def pngfile_module():
    """The PNG reader that the tools use, from the source tree's tools/."""
    sys.path.insert(0, os.path.join(ARGS.source_dir, "tools"))
    import pngfile
    return pngfile


class Work:
    """The scratch folder shared by the test cases, and what BuildTest leaves in it."""

    def __init__(self, args):
        self.dir = os.path.abspath(args.work_dir)
        self.source = os.path.join(self.dir, "source", "kestravo-%s" % args.version)
        self.packages = os.path.dirname(self.source)  # where dpkg-buildpackage puts them
        self.deb_root = os.path.join(self.dir, "deb-root")
        self.prefix = os.path.join(self.dir, "prefix")
        self.controls = installed.expected_text(args.source_dir, "EXPECTED_CONTROLS_TEXT")

    def one(self, pattern):
        found = glob.glob(os.path.join(self.packages, pattern))
        if len(found) != 1:
            raise AssertionError("expected one %s in %s, found %s (did BuildTest run?)"
                                 % (pattern, self.packages, found or "none"))
        return found[0]

    def package(self):
        return self.one("kestravo_*.deb")

    def changes(self):
        return self.one("kestravo_*.changes")

    def trees(self):
        """The installed trees to try: (name, its prefix)."""
        return [("package unpacked", os.path.join(self.deb_root, "usr")),
                ("cmake --install", self.prefix)]


# --- build ----------------------------------------------------------------------------------

class BuildTest(unittest.TestCase):
    def test_build_package_and_install_tree(self):
        work = Work(ARGS)
        shutil.rmtree(work.dir, ignore_errors=True)
        os.makedirs(work.source)
        # The source as a fresh clone would have it: the files git knows of, committed or not.
        listed = run_or_fail(["git", "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], cwd=ARGS.source_dir).stdout
        for path in filter(None, listed.split("\0")):
            original = os.path.join(ARGS.source_dir, path)
            if os.path.lexists(original):
                os.makedirs(os.path.dirname(os.path.join(work.source, path)), exist_ok=True)
                shutil.copy2(original, os.path.join(work.source, path), follow_symlinks=False)
        # The source package and the binary ones, unsigned, as Debian's build daemons make
        # them; dpkg-buildpackage first checks that this machine has the Build-Depends.
        log = os.path.join(work.dir, "build.log")
        with open(log, "w") as output:
            build = subprocess.run(["dpkg-buildpackage", "-us", "-uc"], cwd=work.source,
                                   stdout=output, stderr=subprocess.STDOUT, timeout=PATIENCE)
        with open(log) as output:
            self.assertEqual(build.returncode, 0, "dpkg-buildpackage failed:\n"
                             + "".join(output.readlines()[-40:]))
        run_or_fail(["dpkg-deb", "-x", work.package(), work.deb_root])
        run_or_fail([ARGS.cmake, "--install", ARGS.build_dir, "--prefix", work.prefix])
        print("packages: %s" % " ".join(sorted(os.listdir(work.packages))))


# --- contents -------------------------------------------------------------------------------

def control_field(deb, name):
    return run_or_fail(["dpkg-deb", "-f", deb, name]).stdout.strip()


def alternatives(relation_field):
    """Every package name a Depends-style field accepts, alternatives included."""
    names = set()
    for relation in relation_field.split(","):
        for choice in relation.split("|"):
            match = re.match(r"\s*([a-z0-9][a-z0-9+.-]+)", choice)
            if match:
                names.add(match.group(1))
    return names


def package_of(path):
    """The installed package that holds a file, or None. With /usr merged, a library found
    under /lib may be registered under /usr/lib, or the other way round."""
    candidates = []
    for candidate in (path, os.path.realpath(path)):
        other = candidate[len("/usr"):] if candidate.startswith("/usr/") else "/usr" + candidate
        candidates += [candidate, other]
    for candidate in candidates:
        owner = run(["dpkg-query", "-S", candidate])
        if owner.returncode == 0:
            return owner.stdout.split(":")[0].strip()
    return None


def needed_packages(binary):
    """{shared library the binary links: the package of this machine that holds it}."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                        run_or_fail(["readelf", "-d", binary]).stdout)
    paths = dict(re.findall(r"^\s*(\S+) => (\S+)", run_or_fail(["ldd", binary]).stdout, re.M))
    return {library: package_of(paths[library]) if library in paths else None
            for library in needed}


def package_listing(deb):
    """{path relative to /usr: (mode, owner)} for every file and link in the package."""
    listing = {}
    for line in run_or_fail(["dpkg-deb", "-c", deb]).stdout.splitlines():
        fields = line.split(None, 5)
        perms, owner, path = fields[0], fields[1], fields[5].split(" -> ")[0]
        if perms.startswith("d"):
            continue
        mode = 0
        for bit, char in zip(range(8, -1, -1), perms[1:10]):
            mode |= (char != "-") << bit
        listing[re.sub(r"^\./usr/", "", path)] = (mode, owner)
    return listing


def tree_listing(prefix):
    listing = {}
    for folder, _, files in os.walk(prefix):
        for name in files:
            path = os.path.join(folder, name)
            listing[os.path.relpath(path, prefix)] = (os.lstat(path).st_mode & 0o777, None)
    return listing


def rendered_sections(page_text):
    """{section title: its text with the lines joined and the spacing collapsed}."""
    sections, title = {}, None
    for line in page_text.splitlines():
        if line and not line[0].isspace():
            title = line.strip()
            sections[title] = ""
        elif title:
            sections[title] += " " + line
    return {name: " ".join(text.split()) for name, text in sections.items()}


class ContentsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Work(ARGS)
        cls.deb = cls.work.package()
        cls.usr = os.path.join(cls.work.deb_root, "usr")

    def test_control_fields(self):
        arch = run_or_fail(["dpkg", "--print-architecture"]).stdout.strip()
        for name, value in [("Package", "kestravo"), ("Version", ARGS.version),
                            ("Architecture", arch), ("Section", "x11")]:
            with self.subTest(field=name):
                self.assertEqual(control_field(self.deb, name), value)
        self.assertRegex(control_field(self.deb, "Maintainer"), r".+ <[^@ ]+@[^@ ]+>$")
        description = control_field(self.deb, "Description").split("\n")
        self.assertGreaterEqual(len(description), 2, "a summary line and a long description")
        self.assertTrue(description[0].strip(), "the description has no summary")
        self.assertLessEqual(max(len(line) for line in description), 80)

    def test_depends_on_every_library_the_program_links(self):
        depends = control_field(self.deb, "Depends")
        linked = needed_packages(os.path.join(self.usr, PROGRAM))
        self.assertTrue(linked, "the program links no libraries at all")
        for library, package in sorted(linked.items()):
            with self.subTest(library=library):
                self.assertTrue(package, "no installed package holds %s" % library)
                self.assertIn(package, alternatives(depends))
        # What draws where the machine has no other OpenGL.
        self.assertIn("libgl1-mesa-dri", alternatives(control_field(self.deb, "Recommends")))

    def test_files_of_both_trees(self):
        for where, listing in [("the package", package_listing(self.deb)),
                               ("the cmake --install tree", tree_listing(self.work.prefix))]:
            with self.subTest(tree=where):
                self.assertEqual(sorted(listing), sorted(INSTALLED_FILES))
                for path, (mode, owner) in sorted(listing.items()):
                    self.assertEqual(oct(mode), oct(INSTALLED_FILES[path]), path)
                    self.assertIn(owner, (None, "root/root"), path)
        for name, prefix in self.work.trees():
            with self.subTest(tree=name):
                kind = run_or_fail(["file", "-b", os.path.join(prefix, PROGRAM)]).stdout
                self.assertTrue(kind.startswith("ELF") and "executable" in kind, kind)
                with open(os.path.join(prefix, LAUNCHER), "rb") as launcher:
                    self.assertTrue(launcher.readline().startswith(b"#!/bin/sh"))
        for name in ("earth.bmp", "moon.bmp", "stars.bmp"):
            with self.subTest(image=name), \
                    open(os.path.join(ARGS.source_dir, "data", name), "rb") as original, \
                    open(os.path.join(self.usr, "share/kestravo", name), "rb") as packaged:
                self.assertTrue(original.read() == packaged.read(),
                                "the package's %s differs from data/%s" % (name, name))

    def test_manual_page(self):
        page = os.path.join(self.usr, "share/man/man6/kestravo.6.gz")
        with gzip.open(page, "rt") as file:
            source = file.read()
        warnings = run(["groff", "-man", "-ww", "-z", "-rLL=100n"], input=source)
        self.assertEqual((warnings.returncode, warnings.stderr.strip()), (0, ""),
                         "groff warns about the manual page")
        # man-db's own reading of the NAME line, which apropos and whatis rely on.
        whatis = run(["lexgrog", page])
        self.assertIn("kestravo - ", whatis.stdout, whatis.stderr)

        text = run_or_fail(["groff", "-man", "-Tascii", "-P-cbou", "-rLL=200n"],
                           input=source).stdout
        sections = rendered_sections(text)
        for name in MANUAL_SECTIONS:
            with self.subTest(section=name):
                self.assertIn(name, sections)
        for line in self.work.controls.splitlines():
            if " - " in line:
                with self.subTest(control=line):
                    control, effect = line.split(" - ", 1)
                    self.assertIn("%s %s" % (control, effect), sections.get("CONTROLS", ""))
        # Every path the manual names must be one the package installs.
        named = re.findall(r"(/usr/\S+)", sections.get("FILES", ""))
        self.assertTrue(named, "the manual's FILES section names no files")
        for path in named:
            with self.subTest(named=path):
                self.assertIn(path[len("/usr/"):], INSTALLED_FILES)
        self.assertEqual(sections.get("ENVIRONMENT", "").split()[:1], ["DISPLAY"])

    def test_desktop_entry(self):
        entry = os.path.join(self.usr, "share/applications/kestravo.desktop")
        validate = run(["desktop-file-validate", entry])
        self.assertEqual((validate.returncode, validate.stdout.strip()), (0, ""),
                         validate.stderr)
        with open(entry) as file:
            fields = dict(line.rstrip("\n").split("=", 1) for line in file if "=" in line)
        # Exec and Icon are looked up by name: the command on the PATH and the icon in the
        # theme.
        self.assertEqual(fields.get("Exec", "").split()[:1], ["kestravo"])
        self.assertTrue(os.access(os.path.join(self.usr, LAUNCHER), os.X_OK))
        self.assertEqual(fields.get("Terminal"), "false")
        pngfile = pngfile_module()
        for size in (48, 256):
            with self.subTest(icon_size=size):
                icon = os.path.join(self.usr, "share/icons/hicolor/%dx%d/apps/%s.png"
                                    % (size, size, fields.get("Icon")))
                self.assertEqual(pngfile.size(icon), (size, size))


# --- standards ------------------------------------------------------------------------------

DEP5_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"

# The licence that the copyright file must give for files of the source tree. In that file the
# last stanza whose pattern matches a file is the one that holds for it, so a stanza for all
# files (*) placed after the others would silently claim the NASA map as the code's.
EXPECTED_LICENSES = [
    ("src/app/main.cpp", {"Expat"}),
    ("data/moon.bmp", {"Expat"}),
    ("data/stars.bmp", {"Expat"}),
    ("data/earth.bmp", {"NASA-not-copyrighted"}),
    # Cut from screenshots, which show the NASA map on the Earth.
    ("data/icons/256x256/kestravo.png", {"Expat", "NASA-not-copyrighted"}),
    # The same pixels, built into the program for its window.
    ("src/app/window_icon.h", {"Expat", "NASA-not-copyrighted"}),
]


def copyright_paragraphs(text):
    """The paragraphs of a machine-readable copyright file, each as {field: value}; the lines
    that continue a field keep their line breaks, without the leading space."""
    paragraphs = []
    for block in re.split(r"\n[ \t]*\n", text.strip()):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line[1:]
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def license_names(field):
    """The licence names of a License field's first line: "Expat and NASA-x" -> both."""
    return set(re.split(r"\s+(?:and|or)\s+", field.split("\n")[0].strip()))


def words(text):
    """A licence text reduced to its words, so that line breaks and the copyright file's
    paragraph marks (a line holding a single dot) do not count."""
    return " ".join(word for word in text.split() if word != ".")


class StandardsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Work(ARGS)
        cls.usr = os.path.join(cls.work.deb_root, "usr")

    def test_lintian_on_the_changes(self):
        # The source package and the binary ones together. Errors are what Debian rejects;
        # warnings are to be fixed too (docs/packaging.md says which ones stay and why: at
        # present none). Informational notes are left to that page.
        result = run(["lintian", "--fail-on", "error,warning", "--tag-display-limit", "0",
                      self.work.changes()])
        tags = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
        self.assertEqual((result.returncode, tags), (0, []), result.stdout + result.stderr)

    def test_appstream_metadata(self):
        # The whole tree, so that the desktop entry the metadata names as its launchable must
        # be there too. --no-net: the screenshots' addresses are not fetched.
        result = run(["appstreamcli", "validate-tree", "--no-net", self.work.deb_root])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        component = ElementTree.parse(os.path.join(self.usr, METAINFO)).getroot()
        for name in ("id", "name", "summary", "description", "launchable",
                     "project_license", "metadata_license", "releases/release",
                     "screenshots/screenshot/image"):
            with self.subTest(element=name):
                self.assertIsNotNone(component.find(name))

    def test_copyright_file(self):
        with open(os.path.join(self.usr, COPYRIGHT)) as file:
            header, *paragraphs = copyright_paragraphs(file.read())
        self.assertEqual(header.get("Format"), DEP5_FORMAT)
        stanzas = [p for p in paragraphs if "Files" in p]
        texts = {p["License"].split("\n")[0]: p["License"].partition("\n")[2]
                 for p in paragraphs if "Files" not in p and "License" in p}
        for stanza in stanzas:
            patterns = stanza["Files"].split()
            with self.subTest(files=" ".join(patterns)):
                self.assertTrue(stanza.get("Copyright") and stanza.get("License"))
                for name in license_names(stanza.get("License", "")):
                    self.assertTrue(texts.get(name, "").strip(), "%s has no text" % name)
                for pattern in patterns:
                    self.assertTrue(glob.glob(os.path.join(ARGS.source_dir, pattern)),
                                    "%s matches nothing in the source tree" % pattern)
        for path, expected in EXPECTED_LICENSES:
            with self.subTest(path=path):
                holding = [s for s in stanzas if any(fnmatch.fnmatchcase(path, pattern)
                                                     for pattern in s["Files"].split())]
                self.assertEqual(license_names(holding[-1]["License"]) if holding else set(),
                                 expected)
        # The code's licence, word for word as the LICENSE file at the top of the source tree.
        with open(os.path.join(ARGS.source_dir, "LICENSE")) as file:
            license_file = file.read()
        start = license_file.find("Permission is hereby granted")
        self.assertGreaterEqual(start, 0)
        self.assertEqual(words(texts.get("Expat", "")), words(license_file[start:]))

    def test_every_place_names_the_same_version(self):
        with gzip.open(os.path.join(self.usr, CHANGELOG), "rt") as file:
            match = re.match(r"kestravo \(([^)]+)\)", file.readline())
        releases = ElementTree.parse(os.path.join(self.usr, METAINFO)).findall(
            "releases/release")
        for where, version in [("the change log", match and match.group(1)),
                               ("the AppStream releases", releases and releases[0].get("version")),
                               ("the package", control_field(self.work.package(), "Version"))]:
            with self.subTest(where=where):
                self.assertEqual(version, ARGS.version)


# --- launching ------------------------------------------------------------------------------

LAUNCH_WAYS = ("by its path", "through a symbolic link", "from the PATH")


def write_starter(folder, prefix, how, output=None):
    """A small script in `folder` that starts the installed launcher the given way, passing its
    arguments on, and exec's so that the program keeps the script's process."""
    launcher = os.path.join(prefix, LAUNCHER)
    lines = ["#!/bin/sh"]
    if how == "by its path":
        command = "'%s'" % launcher
    elif how == "through a symbolic link":
        link = os.path.join(folder, "links", "kestravo")
        os.makedirs(os.path.dirname(link))
        os.symlink(launcher, link)
        command = "'%s'" % link
    else:
        lines.append("PATH='%s':\"$PATH\"; export PATH" % os.path.dirname(launcher))
        command = "kestravo"
    lines.append("exec %s \"$@\"%s" % (command, " >'%s'" % output if output else ""))
    starter = os.path.join(folder, "start")
    with open(starter, "w") as file:
        file.write("\n".join(lines) + "\n")
    os.chmod(starter, 0o755)
    return starter


def without_display():
    return {k: v for k, v in os.environ.items() if k != "DISPLAY"}


class LauncherTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Work(ARGS)

    def test_every_way_of_starting_hands_over_the_arguments(self):
        for tree, prefix in self.work.trees():
            for how in LAUNCH_WAYS:
                with self.subTest(tree=tree, how=how), \
                        tempfile.TemporaryDirectory(prefix="kestravo-elsewhere-") as elsewhere:
                    starter = write_starter(elsewhere, prefix, how)
                    # GLUT takes -display from the arguments: the error naming that display
                    # shows that the launcher handed them over, and the controls come first.
                    result = run([starter, "-display", NO_DISPLAY], cwd=elsewhere,
                                 env=without_display())
                    self.assertEqual(result.stdout, self.work.controls)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(NO_DISPLAY, result.stderr)

    def test_a_tree_without_its_images_stops_before_the_program(self):
        for tree, prefix in self.work.trees():
            with self.subTest(tree=tree), \
                    tempfile.TemporaryDirectory(prefix="kestravo-broken-") as broken:
                copy = os.path.join(broken, "prefix")
                shutil.copytree(prefix, copy, symlinks=True)
                shutil.rmtree(os.path.join(copy, "share/kestravo"))
                result = run([os.path.join(copy, LAUNCHER)], cwd=broken, env=without_display())
                self.assertEqual((result.returncode, result.stdout), (1, ""))


# --- display --------------------------------------------------------------------------------

def screenshot_command(program, folder, picture):
    """Starts the program in `folder` and saves its first frames. The wait for them is long:
    a loaded machine draws slowly in software, and a slow picture is not a fault. The display
    is a private one of the tool's own: nothing shows on the screen of whoever runs this."""
    return [ARGS.screenshot, "--private-display", "--program", program, "--data", folder,
            "--timeout", "60", picture]


class SceneAssertions:
    """For the test cases that take pictures of the installed program."""

    def assert_shows_the_scene(self, picture, name):
        problem = installed.judge_picture(pngfile_module().read(picture))
        if problem:
            kept = os.path.join(Work(ARGS).dir, "failed-%s.png" % re.sub(r"\W+", "-", name))
            shutil.copy(picture, kept)
            self.fail("%s (picture kept: %s)" % (problem, kept))


class DisplayTest(SceneAssertions, unittest.TestCase):
    def test_installed_trees_show_the_scene(self):
        work = Work(ARGS)
        # A picture takes a few seconds: each tree once, and the package in the two ways that
        # depend most on the launcher finding itself.
        (package_name, package), (install_name, install) = work.trees()
        ways = [(package_name, package, "from the PATH"),
                (package_name, package, "through a symbolic link"),
                (install_name, install, "by its path")]
        for tree, prefix, how in ways:
            with self.subTest(tree=tree, how=how), \
                    tempfile.TemporaryDirectory(prefix="kestravo-elsewhere-") as elsewhere:
                output = os.path.join(elsewhere, "output.txt")
                picture = os.path.join(elsewhere, "window.png")
                starter = write_starter(elsewhere, prefix, how, output)
                # The tool starts the program in --data, closes its window when done, and
                # waits for it to end, so the output file then holds all it ever printed.
                shot = run(screenshot_command(starter, elsewhere, picture))
                self.assertEqual(shot.returncode, 0, shot.stderr)
                with open(output) as file:
                    self.assertEqual(file.read(), work.controls)
                self.assert_shows_the_scene(picture, "%s, %s" % (tree, how))


# --- system ---------------------------------------------------------------------------------

def is_installed(package):
    status = run(["dpkg-query", "-W", "-f", "${Status}", package])
    return status.returncode == 0 and "installed" in status.stdout.split()


class SystemTest(SceneAssertions, unittest.TestCase):
    def test_installed_on_this_machine_runs_and_purges_clean(self):
        if os.geteuid() != 0:
            self.skipTest("installing the package needs root")
        if is_installed("kestravo"):
            self.skipTest("kestravo is already installed on this machine; left alone")
        work = Work(ARGS)
        environment = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        install = run(["apt-get", "install", "-y", "-q", os.path.abspath(work.package())],
                      env=environment)
        owned = []
        try:
            self.assertTrue(install.returncode == 0 and is_installed("kestravo"),
                            install.stdout + install.stderr)
            owned = run_or_fail(["dpkg-query", "-L", "kestravo"]).stdout.split()
            for path in INSTALLED_FILES:
                with self.subTest(path="/usr/" + path):
                    self.assertIn("/usr/" + path, owned)
                    self.assertTrue(os.path.exists("/usr/" + path))
            with tempfile.TemporaryDirectory(prefix="kestravo-elsewhere-") as elsewhere:
                result = run(["kestravo", "-display", NO_DISPLAY], cwd=elsewhere,
                             env=without_display())
                self.assertEqual(result.stdout, work.controls)
                self.assertIn(NO_DISPLAY, result.stderr)
                picture = os.path.join(elsewhere, "window.png")
                shot = run(screenshot_command("/usr/bin/kestravo", elsewhere, picture))
                self.assertEqual(shot.returncode, 0, shot.stderr)
                self.assert_shows_the_scene(picture, "installed on this machine")
        finally:
            purge = run(["apt-get", "purge", "-y", "-q", "kestravo"], env=environment)
        self.assertTrue(purge.returncode == 0 and not is_installed("kestravo"),
                        purge.stdout + purge.stderr)
        # Shared folders (/usr/share/icons/...) stay; all that was the package's alone goes.
        left = [path for path in owned
                if os.path.lexists(path) and (not os.path.isdir(path) or "kestravo" in path)]
        self.assertEqual(left, [], "left behind after purge")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--screenshot", required=True, help="the kestravo-screenshot tool")
    parser.add_argument("--cmake", default="cmake")
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    if not result.wasSuccessful():
        return 1
    # A run that could do nothing here tells ctest so, rather than passing.
    return SKIPPED if result.testsRun == len(result.skipped) else 0


if __name__ == "__main__":
    sys.exit(main())
