#!/usr/bin/env python3
"""Tests of scripts/setup.sh, the set-up that installs each command's Debian packages.

The script runs for real, but on a PATH of stand-ins: dpkg-query answers from a list of
"installed" packages, id tells the user id to pretend, apt-get only writes down how it was
called (or, told to, answers as apt does while another apt holds its lock), and sudo, when
there is one, clears the environment as the real one does. So every case (root, a user with
sudo, a user without, a held lock) is tried on this machine without installing anything.

    setup_test.py SETUP_SCRIPT
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

SETUP = None  # the script under test, from the command line

STAND_INS = {
    "dpkg-query": """#!/bin/sh
# dpkg-query -W -f='${Status}' PACKAGE: installed when PACKAGE is in $FAKE_INSTALLED.
for package in $FAKE_INSTALLED; do
    [ "$package" = "$3" ] && { printf 'install ok installed'; exit 0; }
done
exit 1
""",
    "id": """#!/bin/sh
echo "$FAKE_UID"
""",
    "apt-get": """#!/bin/sh
echo "frontend=${DEBIAN_FRONTEND:-} sudo=${SUDO_USER:+yes} $*" >>"$FAKE_LOG"
# While $FAKE_LOCKED holds a number of tries above 0, each try finds the lock held, as apt
# says it, and counts down; "always" never lets it go. An error of another kind: $FAKE_ERROR.
if [ -n "${FAKE_LOCKED:-}" ]; then
    read -r tries <"$FAKE_LOCKED"
    if [ "$tries" = always ] || [ "$tries" -gt 0 ]; then
        [ "$tries" = always ] || echo $((tries - 1)) >"$FAKE_LOCKED"
        echo "$FAKE_LOCK_MESSAGE" >&2
        exit 100
    fi
fi
if [ -n "${FAKE_ERROR:-}" ]; then
    echo "$FAKE_ERROR" >&2
    exit 100
fi
""",
}
# What apt-get says when another apt holds one of its locks: the dpkg frontend lock, quietly
# and not, and the lock of its lists, which it does not wait for itself.
LOCK_MESSAGES = [
    "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another "
    "process using it?",
    "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 "
    "(unattended-upgr)",
    "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)",
]
TIMEOUT_OPTION = re.compile(r" -o DPkg::Lock::Timeout=(\d+)$")
SUDO = """#!/bin/sh
exec env -i PATH="$PATH" FAKE_LOG="$FAKE_LOG" SUDO_USER=learner "$@"
"""
NODE = "#!/bin/sh\n"
# The system commands the script itself uses; everything else is kept off its PATH (node and
# npm above all, which this machine has).
SYSTEM_COMMANDS = ["bash", "dirname", "env", "grep", "sleep"]

# Tools that only the tests, the benchmarks, packaging or the browser build need.
NOT_FOR_RUNNING = {"build-essential", "dpkg-dev", "clang", "libclang-rt-dev", "valgrind",
                   "googletest", "libgtest-dev", "libbenchmark-dev", "clang-format", "lintian",
                   "appstream", "desktop-file-utils", "stress-ng", "emscripten", "chromium",
                   "firefox-esr", "webkit2gtk-driver", "nodejs", "npm", "apitrace",
                   "apitrace-tracers", "debhelper", "mmdebstrap", "uidmap", "autopkgtest", "piuparts", "g++-mingw-w64-x86-64",
                   "gcc-mingw-w64-x86-64", "zip", "wine", "wine64", "mutter",
                   "xwayland", "dbus-daemon"}


class SetupScript:
    """The script on a PATH of stand-ins, in a scratch folder of its own."""

    def __init__(self, folder, uid=0, sudo=False, node=True, installed=()):
        self.folder = folder
        self.log = os.path.join(folder, "apt-get.log")
        bin_dir = os.path.join(folder, "bin")
        os.mkdir(bin_dir)
        programs = dict(STAND_INS)
        if sudo:
            programs["sudo"] = SUDO
        if node:
            programs.update(node=NODE, npm=NODE)
        for name, text in programs.items():
            path = os.path.join(bin_dir, name)
            with open(path, "w") as file:
                file.write(text)
            os.chmod(path, 0o755)
        for name in SYSTEM_COMMANDS:
            os.symlink(subprocess.run(["sh", "-c", "command -v " + name], check=True,
                                      stdout=subprocess.PIPE, text=True).stdout.strip(),
                       os.path.join(bin_dir, name))
        self.environment = {"PATH": bin_dir, "FAKE_UID": str(uid), "FAKE_LOG": self.log,
                            "FAKE_INSTALLED": " ".join(installed)}

    def lock_held(self, tries, message, timeout):
        """From now on apt's lock is held for that many tries of apt-get ("always": for
        good), and the script waits for it up to `timeout` seconds."""
        locked = os.path.join(self.folder, "locked")
        with open(locked, "w") as file:
            file.write(str(tries))
        self.environment.update(FAKE_LOCKED=locked, FAKE_LOCK_MESSAGE=message,
                                KESTRAVO_APT_LOCK_TIMEOUT=str(timeout))

    def run(self, *arguments):
        return subprocess.run([SETUP, *arguments], env=self.environment, text=True,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)

    def apt_calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as file:
            return file.read().splitlines()


def installed_by(calls):
    """The packages that an `apt-get install` among the logged calls asked for: its words
    but the options, and the values of those that take one (-o NAME=VALUE)."""
    for call in calls:
        words = call.split()
        if "install" in words:
            words = words[words.index("install") + 1:]
            return [word for at, word in enumerate(words)
                    if not word.startswith("-") and (at == 0 or words[at - 1] != "-o")]
    return []


class SetupTest(unittest.TestCase):

    def setup_script(self, **options):
        folder = tempfile.TemporaryDirectory(prefix="kestravo-setup-")
        self.addCleanup(folder.cleanup)
        return SetupScript(folder.name, **options)

    def package_set(self, name, **options):
        """The packages a set asks for on a machine that has none of them."""
        script = self.setup_script(**options)
        result = script.run(name)
        self.assertEqual(result.returncode, 0, result.stderr)
        return installed_by(script.apt_calls())

    def test_installs_only_what_is_missing(self):
        """As root, apt-get is run directly, once to update and once to install the
        missing packages, without questions."""
        run_set = self.package_set("run")
        present, missing = run_set[:3], run_set[3:]
        script = self.setup_script(installed=present)
        result = script.run("run")
        self.assertEqual(result.returncode, 0, result.stderr)
        calls = script.apt_calls()
        self.assertEqual(len(calls), 2, calls)
        self.assertEqual(calls[0], "frontend=noninteractive sudo= update -qq"
                                   " -o DPkg::Lock::Timeout=0")
        self.assertIn(" -y ", calls[1])
        self.assertEqual(installed_by(calls), missing)

    def test_returns_at_once_when_everything_is_there(self):
        for name in ("run", "web", "windows", "test"):
            with self.subTest(name):
                everything = self.package_set(name)
                script = self.setup_script(uid=1000, installed=everything)
                result = script.run(name)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))
                self.assertEqual(script.apt_calls(), [])

    def test_without_root_or_sudo_prints_the_line_to_run(self):
        run_set = self.package_set("run")
        script = self.setup_script(uid=1000, installed=run_set[:2])
        result = script.run("run")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(script.apt_calls(), [], "nothing may be tried without root")
        line = "apt-get install --no-install-recommends " + " ".join(run_set[2:])
        self.assertIn(line + "\n", result.stderr)
        self.assertEqual(result.stdout, "")

    def test_through_sudo_the_installation_asks_no_questions(self):
        """sudo clears the environment, so the setting that keeps apt-get from asking must
        reach it another way."""
        script = self.setup_script(uid=1000, sudo=True)
        result = script.run("run")
        self.assertEqual(result.returncode, 0, result.stderr)
        calls = script.apt_calls()
        self.assertEqual(len(calls), 2, calls)
        for call in calls:
            self.assertTrue(call.startswith("frontend=noninteractive sudo=yes "), call)
        self.assertEqual(installed_by(calls), self.package_set("run"))

    def test_waits_for_a_held_lock_then_installs(self):
        """The first try of a call finds the lock held, and the script says that it waits;
        each try after it lets apt itself wait for the lock for what is left of the limit."""
        for message in LOCK_MESSAGES:
            with self.subTest(message):
                script = self.setup_script()
                script.lock_held(3, message, timeout=60)
                result = script.run("run")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.count("Waiting up to 60 s for apt's lock"), 1,
                                 result.stdout)
                self.assertEqual(result.stderr, "")
                calls = script.apt_calls()
                self.assertEqual(installed_by(calls), self.package_set("run"))
                timeouts = [int(TIMEOUT_OPTION.search(call).group(1)) for call in calls]
                # Three tries of the update find the lock held; the fourth and the install's
                # first have it.
                self.assertEqual(len(timeouts), 5, calls)
                self.assertEqual(timeouts[0], 0)
                self.assertTrue(all(0 < timeout <= 60 for timeout in timeouts[1:4]), calls)
                self.assertEqual(timeouts[4], 0)

    def test_a_lock_that_never_comes_fails_with_one_line(self):
        for message in LOCK_MESSAGES:
            with self.subTest(message):
                script = self.setup_script()
                script.lock_held("always", message, timeout=2)
                started = time.monotonic()
                result = script.run("run")
                self.assertEqual(result.returncode, 1)
                self.assertLess(time.monotonic() - started, 30, "it did not give up in time")
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn("gave up after waiting 2 s for apt's lock", lines[0])
                self.assertIn(message[len("E: "):], lines[0])
                self.assertEqual(installed_by(script.apt_calls()), [], "it went on to install")

    def test_another_apt_error_is_not_waited_out(self):
        script = self.setup_script()
        script.environment.update(FAKE_ERROR="E: Unable to locate package freeglut3-dev",
                                  KESTRAVO_APT_LOCK_TIMEOUT="60")
        result = script.run("run")
        self.assertEqual(result.returncode, 100)
        self.assertEqual(result.stderr, "E: Unable to locate package freeglut3-dev\n")
        self.assertEqual(len(script.apt_calls()), 1, "it tried again")
        self.assertNotIn("Waiting", result.stdout)

    def test_the_run_set_holds_no_test_or_packaging_tools(self):
        run_set = set(self.package_set("run", node=False))
        self.assertEqual(run_set & NOT_FOR_RUNNING, set())
        # What the build, the program and its headless fallback need.
        for package in ("g++", "cmake", "freeglut3-dev", "libgl1-mesa-dri", "xvfb",
                        "x11-utils", "libxtst-dev", "libpng-dev"):
            self.assertIn(package, run_set)

    def test_the_test_set_holds_the_others(self):
        for node in (True, False):
            with self.subTest(node=node):
                test_set = set(self.package_set("test", node=node))
                self.assertLessEqual(set(self.package_set("run", node=node)), test_set)
                self.assertLessEqual(set(self.package_set("web", node=node)), test_set)

    def test_the_windows_set_makes_the_zip_and_nothing_more(self):
        windows_set = set(self.package_set("windows"))
        for package in ("g++-mingw-w64-x86-64", "gcc-mingw-w64-x86-64", "cmake", "zip",
                        "dpkg-dev", "debian-archive-keyring"):
            self.assertIn(package, windows_set)
        self.assertEqual(windows_set & {"freeglut3-dev", "xvfb", "wine", "chromium"}, set())

    def test_node_from_debian_only_when_the_commands_are_missing(self):
        """Another vendor's nodejs, which holds npm, conflicts with Debian's npm."""
        self.assertEqual(set(self.package_set("web", node=True)) & {"nodejs", "npm"}, set())
        self.assertLessEqual({"nodejs", "npm"}, set(self.package_set("web", node=False)))

    def test_an_unknown_set_is_refused(self):
        for arguments in ([], ["all"], ["Run"]):
            with self.subTest(arguments=arguments):
                script = self.setup_script()
                result = script.run(*arguments)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage:", result.stderr)
                self.assertEqual(script.apt_calls(), [])


if __name__ == "__main__":
    SETUP = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
