#!/usr/bin/env python3
"""Tests of kestravo as it is installed: the Debian package and `cmake --install`.

Each group is one ctest test:

  build      makes the package with cpack, unpacks it with `dpkg -x` into a scratch root and
             also installs the build with `cmake --install` under a scratch prefix
  contents   the package's control fields and dependencies, the files of both installed
             trees, the manual page and the desktop entry
  standards  what Debian and software centres check: lintian on the package, AppStream's
             validator on the unpacked tree, the machine-readable copyright file, and the
             version in the change log and the AppStream releases
  launcher   the installed launcher started from an unrelated folder, in several ways, without
             a display: its output, its arguments and its exit status
  display    the same launchers on private X displays: the controls text, and a picture of
             the window showing that the images were found
  system     opt-in, as root: `apt-get install` of the package on this machine, a run of the
             installed `kestravo`, then `apt-get purge`, after which nothing of it may be left

Nothing but `system` touches the machine outside the work folder.
"""

import argparse
import ast
import fnmatch
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for these tests


def program_text(source_dir, name):
    """A text constant of the program, read from src/app/app.h, where the program prints it
    from: the C string literals after `name[] =`, joined, with their escapes decoded."""
    with open(os.path.join(source_dir, "src", "app", "app.h")) as header:
        definition = re.search(r"\b%s\[\]\s*=(.*?);" % name, header.read(), re.S).group(1)
    literals = re.findall(r'"((?:[^"\\]|\\.)*)"', definition)
    return "".join(ast.literal_eval('"%s"' % literal) for literal in literals)


# Every file an installation holds, relative to its prefix; nothing else may be there.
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
    "share/doc/kestravo/README.images.md": 0o644,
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


class Failures:
    """Collects what went wrong in a group, so one run reports every broken case at once."""

    def __init__(self):
        self.messages = []

    def check(self, condition, message):
        if not condition:
            self.messages.append(message)
        return condition

    def finish(self, group):
        for message in self.messages:
            print("FAIL: " + message)
        if self.messages:
            print("%s: %d failure(s)" % (group, len(self.messages)))
            return 1
        print("%s: all checks passed" % group)
        return 0


def pngfile_module(work):
    """The PNG reader that the icon tool uses, from the source tree's tools/."""
    sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
    sys.path.insert(0, os.path.join(work.args.source_dir, "tools"))
    import pngfile
    return pngfile


def run(command, **kwargs):
    """Runs a command to the end and returns the completed process, output as text."""
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(command, text=True, check=False, **kwargs)


def run_or_die(command, **kwargs):
    result = run(command, **kwargs)
    if result.returncode != 0:
        sys.exit("command failed (%d): %s\n%s%s" % (result.returncode, " ".join(command),
                                                    result.stdout, result.stderr))
    return result


class Work:
    """The scratch folder shared by the groups, and what the build group leaves in it."""

    def __init__(self, args):
        self.args = args
        self.dir = os.path.abspath(args.work_dir)
        self.deb_dir = os.path.join(self.dir, "deb")
        self.deb_root = os.path.join(self.dir, "deb-root")
        self.prefix = os.path.join(self.dir, "prefix")
        # Everything the program prints.
        self.controls = program_text(args.source_dir, "CONTROLS_TEXTS")

    def package(self):
        found = glob.glob(os.path.join(self.deb_dir, "kestravo_*.deb"))
        if len(found) != 1:
            sys.exit("expected one kestravo_*.deb in %s, found %s (did package.build run?)"
                     % (self.deb_dir, found or "none"))
        return found[0]

    def trees(self):
        """The installed trees to try: (name, its prefix)."""
        return [("package unpacked", os.path.join(self.deb_root, "usr")),
                ("cmake --install", self.prefix)]


# --- build ----------------------------------------------------------------------------------

def group_build(work):
    shutil.rmtree(work.dir, ignore_errors=True)
    os.makedirs(work.dir)
    # -B keeps cpack's staging and its package in the scratch folder, away from the build tree.
    run_or_die([work.args.cpack, "--config", os.path.join(work.args.build_dir, "CPackConfig.cmake"),
                "-G", "DEB", "-B", work.deb_dir])
    run_or_die(["dpkg-deb", "-x", work.package(), work.deb_root])
    run_or_die([work.args.cmake, "--install", work.args.build_dir, "--prefix", work.prefix])
    print("package: %s" % work.package())
    return 0


# --- contents -------------------------------------------------------------------------------

def control_field(deb, name):
    return run_or_die(["dpkg-deb", "-f", deb, name]).stdout.strip()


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
                        run_or_die(["readelf", "-d", binary]).stdout)
    paths = dict(re.findall(r"^\s*(\S+) => (\S+)", run_or_die(["ldd", binary]).stdout, re.M))
    return {library: package_of(paths[library]) if library in paths else None
            for library in needed}


def check_control(failures, work):
    deb = work.package()
    arch = run_or_die(["dpkg", "--print-architecture"]).stdout.strip()
    expected = [("Package", "kestravo"), ("Version", work.args.version), ("Architecture", arch),
                ("Section", "x11")]
    for name, value in expected:
        actual = control_field(deb, name)
        failures.check(actual == value,
                       "control field %s is %r, expected %r" % (name, actual, value))
    failures.check(re.match(r".+ <[^@ ]+@[^@ ]+>$", control_field(deb, "Maintainer")),
                   "Maintainer %r is not 'Name <address>'" % control_field(deb, "Maintainer"))
    description = control_field(deb, "Description").split("\n")
    failures.check(len(description) >= 2 and description[0].strip(),
                   "Description needs a summary line and a long description")
    failures.check(all(len(line) <= 80 for line in description),
                   "Description has lines over 80 characters")

    depends = alternatives(control_field(deb, "Depends"))
    program = os.path.join(work.deb_root, "usr", PROGRAM)
    for library, package in sorted(needed_packages(program).items()):
        if failures.check(package, "no installed package holds %s, which the program links"
                          % library):
            failures.check(package in depends, "Depends lacks %s, the package of %s (Depends: %s)"
                           % (package, library, control_field(deb, "Depends")))
    failures.check("libgl1-mesa-dri" in alternatives(control_field(deb, "Recommends")),
                   "Recommends lacks libgl1-mesa-dri, the software renderer")


def package_listing(deb):
    """{path relative to /usr: (mode, owner)} for every file and link in the package."""
    listing = {}
    for line in run_or_die(["dpkg-deb", "-c", deb]).stdout.splitlines():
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


def check_files(failures, work):
    deb = work.package()
    for where, listing in [("the package", package_listing(deb)),
                           ("the cmake --install tree", tree_listing(work.prefix))]:
        missing = sorted(set(INSTALLED_FILES) - set(listing))
        extra = sorted(set(listing) - set(INSTALLED_FILES))
        failures.check(not missing, "%s lacks %s" % (where, ", ".join(missing)))
        failures.check(not extra, "%s has files it should not: %s" % (where, ", ".join(extra)))
        for path, (mode, owner) in sorted(listing.items()):
            if path in INSTALLED_FILES:
                failures.check(mode == INSTALLED_FILES[path], "%s: %s has mode %o, expected %o"
                               % (where, path, mode, INSTALLED_FILES[path]))
            failures.check(owner in (None, "root/root"),
                           "%s: %s is owned by %s" % (where, path, owner))
    for prefix in (os.path.join(work.deb_root, "usr"), work.prefix):
        kind = run_or_die(["file", "-b", os.path.join(prefix, PROGRAM)]).stdout
        failures.check(kind.startswith("ELF") and "executable" in kind,
                       "%s is not an executable: %s" % (PROGRAM, kind.strip()))
        with open(os.path.join(prefix, LAUNCHER), "rb") as launcher:
            failures.check(launcher.readline().startswith(b"#!/bin/sh"),
                           "%s is not a shell script" % LAUNCHER)
    for name in ("earth.bmp", "moon.bmp", "stars.bmp"):
        with open(os.path.join(work.args.source_dir, "data", name), "rb") as original, \
                open(os.path.join(work.deb_root, "usr/share/kestravo", name), "rb") as installed:
            failures.check(original.read() == installed.read(),
                           "the package's %s differs from data/%s" % (name, name))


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


def check_manual(failures, work):
    page = os.path.join(work.deb_root, "usr", "share/man/man6/kestravo.6.gz")
    try:
        with gzip.open(page, "rt") as file:
            source = file.read()
    except (OSError, EOFError) as error:
        failures.check(False, "the manual page is not gzip data: %s" % error)
        return
    warnings = run(["groff", "-man", "-ww", "-z", "-rLL=100n"], input=source)
    failures.check(warnings.returncode == 0 and not warnings.stderr.strip(),
                   "groff warns about the manual page:\n" + warnings.stderr)
    # man-db's own reading of the NAME line, which apropos and whatis rely on.
    whatis = run(["lexgrog", page])
    failures.check(whatis.returncode == 0 and "kestravo - " in whatis.stdout,
                   "lexgrog cannot read the manual page's NAME: %s%s"
                   % (whatis.stdout, whatis.stderr))

    text = run_or_die(["groff", "-man", "-Tascii", "-P-cbou", "-rLL=200n"], input=source).stdout
    sections = rendered_sections(text)
    for name in MANUAL_SECTIONS:
        failures.check(name in sections, "the manual page has no %s section" % name)
    controls = sections.get("CONTROLS", "")
    for line in work.controls.splitlines():
        if " - " in line:
            control, effect = line.split(" - ", 1)
            failures.check("%s %s" % (control, effect) in controls,
                           "the manual's CONTROLS do not list '%s'" % line)
    # Every path the manual names must be one the package installs.
    named = re.findall(r"(/usr/\S+)", sections.get("FILES", ""))
    failures.check(named, "the manual's FILES section names no files")
    for path in named:
        failures.check(path[len("/usr/"):] in INSTALLED_FILES,
                       "the manual names %s, which the package does not install" % path)
    failures.check(sections.get("ENVIRONMENT", "").split()[:1] == ["DISPLAY"],
                   "the manual's ENVIRONMENT does not describe DISPLAY")


def check_desktop_entry(failures, work):
    usr = os.path.join(work.deb_root, "usr")
    entry = os.path.join(usr, "share/applications/kestravo.desktop")
    validate = run(["desktop-file-validate", entry])
    failures.check(validate.returncode == 0 and not validate.stdout.strip(),
                   "desktop-file-validate: %s%s" % (validate.stdout, validate.stderr))
    with open(entry) as file:
        fields = dict(line.rstrip("\n").split("=", 1) for line in file if "=" in line)
    # Exec and Icon are looked up by name: the command on the PATH and the icon in the theme.
    failures.check(fields.get("Exec", "").split()[:1] == ["kestravo"]
                   and os.access(os.path.join(usr, LAUNCHER), os.X_OK),
                   "Exec=%s does not name the installed launcher" % fields.get("Exec"))
    failures.check(fields.get("Terminal") == "false", "the desktop entry opens a terminal")
    pngfile = pngfile_module(work)
    for size in (48, 256):
        icon = os.path.join(usr, "share/icons/hicolor/%dx%d/apps/%s.png"
                            % (size, size, fields.get("Icon")))
        try:
            failures.check(pngfile.size(icon) == (size, size),
                           "%s is %dx%d" % (icon, *pngfile.size(icon)))
        except (OSError, ValueError) as error:
            failures.check(False, "Icon=%s: no %d-pixel icon (%s)"
                           % (fields.get("Icon"), size, error))


def group_contents(work):
    failures = Failures()
    check_control(failures, work)
    check_files(failures, work)
    check_manual(failures, work)
    check_desktop_entry(failures, work)
    return failures.finish("contents")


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
]


def check_lintian(failures, work):
    # Errors are what Debian rejects; warnings are to be fixed too (docs/packaging.md says
    # which ones stay and why: at present none). Informational notes are left to that page.
    result = run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit",
                  work.package()])
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
    failures.check(result.returncode == 0 and not tags,
                   "lintian (status %d):\n%s%s" % (result.returncode, result.stdout,
                                                    result.stderr))


def check_appstream(failures, work):
    # The whole tree, so that the desktop entry the metadata names as its launchable must be
    # there too. --no-net: the screenshots' addresses are not fetched.
    result = run(["appstreamcli", "validate-tree", "--no-net", work.deb_root])
    failures.check(result.returncode == 0, "appstreamcli validate-tree (status %d):\n%s%s"
                   % (result.returncode, result.stdout, result.stderr))
    metainfo = os.path.join(work.deb_root, "usr", METAINFO)
    try:
        component = ElementTree.parse(metainfo).getroot()
    except (OSError, ElementTree.ParseError) as error:
        failures.check(False, "cannot read %s: %s" % (METAINFO, error))
        return
    # The file is found by its name, which must be the component's id.
    component_id = component.findtext("id")
    failures.check(os.path.basename(METAINFO) == "%s.metainfo.xml" % component_id,
                   "%s holds the component %s" % (METAINFO, component_id))
    # The validator asks for less than software centres show.
    for name in ("name", "summary", "description", "project_license", "metadata_license",
                 "launchable", "content_rating", "screenshots/screenshot/image"):
        failures.check(component.find(name) is not None,
                       "the AppStream metadata has no %s" % name)


def newest_versions(work):
    """{where: the newest version it names} for the change log and the AppStream releases."""
    versions = {}
    with gzip.open(os.path.join(work.deb_root, "usr", CHANGELOG), "rt") as file:
        match = re.match(r"kestravo \(([^)]+)\)", file.readline())
        versions["the change log"] = match.group(1) if match else None
    releases = ElementTree.parse(os.path.join(work.deb_root, "usr", METAINFO)).findall(
        "releases/release")
    versions["the AppStream releases"] = releases[0].get("version") if releases else None
    return versions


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


def check_copyright(failures, work):
    with open(os.path.join(work.deb_root, "usr", COPYRIGHT)) as file:
        header, *paragraphs = copyright_paragraphs(file.read())
    failures.check(header.get("Format") == DEP5_FORMAT,
                   "the copyright file's Format is %r, not %s" % (header.get("Format"),
                                                                   DEP5_FORMAT))
    stanzas = [p for p in paragraphs if "Files" in p]
    texts = {p["License"].split("\n")[0]: p["License"].partition("\n")[2]
             for p in paragraphs if "Files" not in p and "License" in p}
    for stanza in stanzas:
        patterns = stanza["Files"].split()
        failures.check(stanza.get("Copyright") and stanza.get("License"),
                       "Files: %s lacks Copyright or License" % " ".join(patterns))
        for name in license_names(stanza.get("License", "")):
            failures.check(texts.get(name, "").strip(),
                           "the licence %s of Files: %s has no text" % (name, " ".join(patterns)))
        for pattern in patterns:
            failures.check(glob.glob(os.path.join(work.args.source_dir, pattern)),
                           "Files: %s matches nothing in the source tree" % pattern)

    for path, expected in EXPECTED_LICENSES:
        holding = [s for s in stanzas if any(fnmatch.fnmatchcase(path, pattern)
                                             for pattern in s["Files"].split())]
        found = license_names(holding[-1]["License"]) if holding else set()
        failures.check(found == expected, "the copyright file gives %s the licence %s, not %s"
                       % (path, " and ".join(sorted(found)) or "none",
                          " and ".join(sorted(expected))))

    # The code's licence, word for word as the LICENSE file at the top of the source tree.
    with open(os.path.join(work.args.source_dir, "LICENSE")) as file:
        license_file = file.read()
    start = license_file.find("Permission is hereby granted")
    failures.check(start >= 0 and words(texts.get("Expat", "")) == words(license_file[start:]),
                   "the copyright file's Expat text differs from LICENSE")


def group_standards(work):
    failures = Failures()
    check_lintian(failures, work)
    check_appstream(failures, work)
    check_copyright(failures, work)
    for where, version in sorted(newest_versions(work).items()):
        failures.check(version == work.args.version, "the newest version in %s is %s, not %s"
                       % (where, version, work.args.version))
    return failures.finish("standards")


# --- launching ------------------------------------------------------------------------------

LAUNCH_WAYS = ("by its path", "through a symbolic link", "from the PATH")


def launch_ways(work):
    """(name, prefix, how): every installed tree, started in each of the ways people start it."""
    return [("%s, %s" % (tree, how), prefix, how)
            for tree, prefix in work.trees() for how in LAUNCH_WAYS]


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


def group_launcher(work):
    failures = Failures()
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    for name, prefix, how in launch_ways(work):
        with tempfile.TemporaryDirectory(prefix="kestravo-elsewhere-") as elsewhere:
            starter = write_starter(elsewhere, prefix, how)
            # GLUT takes -display from the arguments: the error naming that display shows that
            # the launcher handed them over, and the controls come before it.
            result = run([starter, "-display", NO_DISPLAY], cwd=elsewhere, env=environment)
            failures.check(result.stdout == work.controls,
                           "%s: printed %r instead of the controls text" % (name, result.stdout))
            failures.check(result.returncode == 1 and NO_DISPLAY in result.stderr,
                           "%s: expected status 1 and an error naming %s, got %d: %s"
                           % (name, NO_DISPLAY, result.returncode, result.stderr.strip()))
    # A tree without its images folder: the launcher must stop before starting the program.
    for tree, prefix in work.trees():
        with tempfile.TemporaryDirectory(prefix="kestravo-broken-") as broken:
            copy = os.path.join(broken, "prefix")
            shutil.copytree(prefix, copy, symlinks=True)
            shutil.rmtree(os.path.join(copy, "share/kestravo"))
            result = run([os.path.join(copy, LAUNCHER)], cwd=broken, env=environment)
            failures.check(result.returncode == 1 and result.stdout == "",
                           "%s without its images: expected status 1 and no output, got %d, %r"
                           % (tree, result.returncode, result.stdout))
    return failures.finish("launcher")


def screenshot_command(work, program, folder, picture):
    """Starts the program in `folder` and saves its first frames. The wait for them is long:
    a loaded machine draws slowly in software, and a slow picture is not a fault. The display
    is a private one of the tool's own: nothing shows on the screen of whoever runs this."""
    return [work.args.screenshot, "--private-display", "--program", program, "--data", folder,
            "--timeout", "60", picture]


def judge_picture(picture):
    """What is wrong with a screenshot of the starting view, or None. The textured sky is dark
    with stars (an untextured star box is white); the Earth in the middle of the window is
    blue and coloured (untextured, it is a grey ball)."""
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


def group_display(work):
    pngfile = pngfile_module(work)
    failures = Failures()
    # A picture takes a few seconds: each tree once, and the package in the two ways that
    # depend most on the launcher finding itself.
    (package_name, package), (install_name, install) = work.trees()
    ways = [("%s, from the PATH" % package_name, package, "from the PATH"),
            ("%s, through a symbolic link" % package_name, package, "through a symbolic link"),
            ("%s, by its path" % install_name, install, "by its path")]
    for name, prefix, how in ways:
        with tempfile.TemporaryDirectory(prefix="kestravo-elsewhere-") as elsewhere:
            output = os.path.join(elsewhere, "output.txt")
            picture = os.path.join(elsewhere, "window.png")
            starter = write_starter(elsewhere, prefix, how, output)
            # The tool starts the program in --data, closes its window when done, and waits
            # for it to end, so the output file then holds all the program ever printed.
            shot = run(screenshot_command(work, starter, elsewhere, picture))
            if not failures.check(shot.returncode == 0, "%s: the screenshot failed (%d): %s"
                                  % (name, shot.returncode, shot.stderr.strip())):
                continue
            with open(output) as file:
                printed = file.read()
            failures.check(printed == work.controls,
                           "%s: printed %r instead of the controls text" % (name, printed))
            problem = judge_picture(pngfile.read(picture))
            if not failures.check(problem is None, "%s: %s" % (name, problem)):
                kept = os.path.join(work.dir, "failed-%s.png" % re.sub(r"\W+", "-", name))
                shutil.copy(picture, kept)
                print("picture kept: %s" % kept)
    return failures.finish("display")


# --- system ---------------------------------------------------------------------------------

def installed(package):
    status = run(["dpkg-query", "-W", "-f", "${Status}", package])
    return status.returncode == 0 and "installed" in status.stdout.split()


def group_system(work):
    if os.geteuid() != 0:
        print("installing the package needs root; skipped")
        return SKIPPED
    if installed("kestravo"):
        print("kestravo is already installed on this machine; left alone, skipped")
        return SKIPPED
    failures = Failures()
    deb = work.package()
    environment = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    install = run(["apt-get", "install", "-y", "-q", os.path.abspath(deb)], env=environment)
    owned = []
    try:
        if failures.check(install.returncode == 0 and installed("kestravo"),
                          "apt-get install failed:\n" + install.stdout + install.stderr):
            owned = run_or_die(["dpkg-query", "-L", "kestravo"]).stdout.split()
            check_system_install(failures, work, owned, environment)
    finally:
        purge = run(["apt-get", "purge", "-y", "-q", "kestravo"], env=environment)
        failures.check(purge.returncode == 0 and not installed("kestravo"),
                       "apt-get purge failed:\n" + purge.stdout + purge.stderr)
    # Shared folders (/usr/share/icons/...) stay; everything that was the package's alone goes.
    left = [path for path in owned
            if os.path.lexists(path) and (not os.path.isdir(path) or "kestravo" in path)]
    failures.check(not left, "left behind after purge: " + ", ".join(left))
    return failures.finish("system")


def check_system_install(failures, work, owned, environment):
    for path in INSTALLED_FILES:
        failures.check("/usr/" + path in owned and os.path.exists("/usr/" + path),
                       "/usr/%s is not installed" % path)
    with tempfile.TemporaryDirectory(prefix="kestravo-elsewhere-") as elsewhere:
        result = run(["kestravo", "-display", NO_DISPLAY], cwd=elsewhere,
                     env={k: v for k, v in environment.items() if k != "DISPLAY"})
        failures.check(result.stdout == work.controls and NO_DISPLAY in result.stderr,
                       "the installed kestravo printed %r, %r" % (result.stdout, result.stderr))
        pngfile = pngfile_module(work)
        picture = os.path.join(elsewhere, "window.png")
        shot = run(screenshot_command(work, "/usr/bin/kestravo", elsewhere, picture))
        if failures.check(shot.returncode == 0, "the screenshot failed: " + shot.stderr):
            problem = judge_picture(pngfile.read(picture))
            failures.check(problem is None, "the installed kestravo: %s" % problem)


GROUPS = {"build": group_build, "contents": group_contents, "standards": group_standards,
          "launcher": group_launcher, "display": group_display, "system": group_system}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("group", choices=sorted(GROUPS))
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--screenshot", required=True, help="the kestravo-screenshot tool")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cpack", default="cpack")
    args = parser.parse_args()
    return GROUPS[args.group](Work(args))


if __name__ == "__main__":
    sys.exit(main())
