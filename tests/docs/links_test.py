#!/usr/bin/env python3
"""Tests that the documents' links lead somewhere: every relative link of README.md and of the
pages in docs/.

A link, an image, or an HTML src or href that is not a web address must name a file or folder
of the source tree; one to a heading (`page.md#heading`, or `#heading` within its own page) must
name a heading of that page, by the anchor GitHub gives it. Links in code are not links. The
checker is tried first on a small tree of its own (links_fixture/), in which every line that
holds a broken link says so, so that a checker that misses a kind of fault, or reports a good
link, fails before it is trusted with the real documents.

    links_test.py SOURCE_DIR
"""

import glob
import os
import re
import sys
import unittest
import urllib.parse

SOURCE = None  # the source tree, from the command line
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "links_fixture")
BROKEN_MARK = "<!-- broken -->"  # ends each line of the fixture that holds a broken link

# The documents checked, relative to the top of a tree.
DOCUMENTS = ["README.md", "docs/*.md"]

ATX_HEADING = re.compile(r"^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$")
SETEXT_UNDERLINE = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
CODE_SPAN = re.compile(r"(`+)(.+?)\1", re.S)
# A Markdown link or image: what matters is the target in the parentheses after the text, with
# an optional title after it.
INLINE_TARGET = re.compile(r"\]\(\s*(<[^>]*>|[^\s)]+)(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)", re.M)
HTML_TARGET = re.compile(r"<(?:img|a|source)\b[^>]*?\b(?:src|href)\s*=\s*\"([^\"]*)\"", re.I)
HTML_ANCHOR = re.compile(r"<[a-z]+\b[^>]*?\b(?:id|name)\s*=\s*\"([^\"]*)\"", re.I)
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")  # http:, https:, mailto: and the like


def prose_lines(text):
    """The page's lines with its code blanked out: fenced blocks, indented blocks and code
    spans. Line numbers stay as they were."""
    lines = text.split("\n")
    out = []
    fence = None
    previous_blank = True
    in_indented = False
    for line in lines:
        if fence:
            out.append("")
            if re.match(r"^ {0,3}" + re.escape(fence[0]) + "{" + str(len(fence)) + ",}[ \t]*$",
                        line):
                fence = None
            continue
        opening = FENCE.match(line)
        if opening:
            fence = opening.group(1)
            out.append("")
            continue
        blank = not line.strip()
        # An indented block starts after a blank line; it cannot break into a paragraph.
        indented = line.startswith("    ") or line.startswith("\t")
        in_indented = not blank and indented and (previous_blank or in_indented)
        out.append("" if in_indented else line)
        previous_blank = blank
    # Code spans may run over a line's end; they are blanked in the whole text, keeping its
    # line ends.
    joined = "\n".join(out)
    joined = CODE_SPAN.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), joined)
    return joined.split("\n")


def heading_text_to_anchor(text):
    """The anchor GitHub gives a heading: its text without markup, in lower case, each space a
    hyphen, and every other character that is not a letter, a digit, a hyphen or an
    underscore dropped."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)  # a link keeps its text
    text = re.sub(r"<[^>]+>", "", text)  # HTML tags
    text = text.strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(text):
    """Every anchor of a page: its headings' (the second of a name gets "-1", and so on) and
    the ids and names of its HTML elements."""
    lines = text.split("\n")
    prose = prose_lines(text)
    found = set()
    seen = {}
    for number, line in enumerate(prose):
        # Found in the prose, so that no line of code counts; read from the page as written,
        # since its code spans are part of the heading's text.
        if ATX_HEADING.match(line):
            heading = ATX_HEADING.match(lines[number]).group(2) or ""
        elif (line.strip() and number + 1 < len(prose)
              and SETEXT_UNDERLINE.match(prose[number + 1])):
            heading = lines[number]
        else:
            continue
        slug = heading_text_to_anchor(heading)
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        found.add(slug if count == 0 else f"{slug}-{count}")
    for match in HTML_ANCHOR.finditer("\n".join(prose)):
        found.add(match.group(1))
    return found


def links(text):
    """The targets of a page's links, with the number of the line each stands on."""
    prose = prose_lines(text)
    joined = "\n".join(prose)
    targets = []
    for pattern in (INLINE_TARGET, REFERENCE_DEFINITION, HTML_TARGET):
        for match in pattern.finditer(joined):
            target = match.group(1)
            if target.startswith("<") and target.endswith(">"):
                target = target[1:-1]
            line = joined.count("\n", 0, match.start(1)) + 1
            targets.append((line, target))
    return sorted(targets)


def read(path):
    with open(path, encoding="utf-8") as page:
        return page.read()


def broken_links(root, document):
    """The broken links of one document of the tree at `root`: (line, target, why) each."""
    path = os.path.join(root, document)
    root = os.path.realpath(root)
    broken = []
    for line, target in links(read(path)):
        if SCHEME.match(target) or target.startswith("//"):
            continue  # a web address, not checked here
        location, _, fragment = target.partition("#")
        location = urllib.parse.unquote(location)
        if not location:
            destination = path
        elif location.startswith("/"):
            destination = os.path.join(root, location.lstrip("/"))  # from the top of the tree
        else:
            destination = os.path.join(os.path.dirname(path), location)
        destination = os.path.realpath(destination)
        if os.path.commonpath([root, destination]) != root:
            broken.append((line, target, "leads out of the source tree"))
            continue
        if not os.path.exists(destination):
            broken.append((line, target, "no such file"))
            continue
        if fragment and destination.endswith(".md"):
            if urllib.parse.unquote(fragment) not in anchors(read(destination)):
                where = os.path.relpath(destination, root)
                broken.append((line, target, f"no heading with the anchor #{fragment} in {where}"))
    return broken


def documents(root):
    """The documents checked in the tree at `root`, relative to it."""
    found = []
    for pattern in DOCUMENTS:
        found += sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, pattern)))
    return found


def report(root):
    """Every broken link of the tree's documents, one line each as a reader would want it."""
    return [f"{document}:{line}: {target}: {why}"
            for document in documents(root)
            for line, target, why in broken_links(root, document)]


class Anchors(unittest.TestCase):
    def test_headings_get_githubs_anchors(self):
        cases = [
            ("What you see", "what-you-see"),
            ("Building by hand, and how the code is laid out",
             "building-by-hand-and-how-the-code-is-laid-out"),
            ("The sun's core", "the-suns-core"),
            ("1. The cleared buffer", "1-the-cleared-buffer"),
            ("The `debian` label", "the-debian-label"),
            ("Soak, memcheck and fuzz", "soak-memcheck-and-fuzz"),
            ("OpenGL 1.1 over WebGL", "opengl-11-over-webgl"),
            ("Before and after: snake_case kept", "before-and-after-snake_case-kept"),
            ("A \u2014 dash between spaces", "a--dash-between-spaces"),
            ("[A linked](other.md) heading", "a-linked-heading"),
            ("Große Schrift", "große-schrift"),
        ]
        for heading, anchor in cases:
            with self.subTest(heading=heading):
                self.assertIn(anchor, anchors(f"# {heading}\n"))

    def test_a_repeated_heading_is_numbered(self):
        page = "# Notes\n\n## Notes\n\nText\n\n### Notes\n"
        self.assertEqual(anchors(page), {"notes", "notes-1", "notes-2"})

    def test_headings_in_code_are_no_headings(self):
        page = "# Real\n\n```\n# not a heading\n```\n\n    # nor this\n"
        self.assertEqual(anchors(page), {"real"})


class Fixture(unittest.TestCase):
    """The checker on a tree whose broken links are known: each such line ends with
    BROKEN_MARK, and every other link of it is good."""

    def marked_lines(self):
        marked = set()
        for document in documents(FIXTURE):
            lines = read(os.path.join(FIXTURE, document)).split("\n")
            for number, line in enumerate(lines, start=1):
                if line.rstrip().endswith(BROKEN_MARK):
                    marked.add((document, number))
        return marked

    def test_reports_the_broken_links_and_no_others(self):
        found = {(document, line)
                 for document in documents(FIXTURE)
                 for line, _, _ in broken_links(FIXTURE, document)}
        marked = self.marked_lines()
        self.assertGreaterEqual(len(marked), 6, "the fixture's broken links were not found")
        self.assertEqual(sorted(found - marked), [], "good links reported as broken")
        self.assertEqual(sorted(marked - found), [], "broken links not reported")

    def test_each_report_says_where_and_why(self):
        lines = report(FIXTURE)
        for expected in [
                "README.md:39: docs/page.md#notes-2: no heading with the anchor #notes-2 in "
                "docs/page.md",
                "README.md:40: ../links_test.py: leads out of the source tree",
                "docs/page.md:16: README.md: no such file",
        ]:
            self.assertIn(expected, lines)


class Repository(unittest.TestCase):
    def test_every_relative_link_resolves(self):
        broken = report(SOURCE)
        if broken:
            self.fail("broken links:\n" + "\n".join(broken))

    def test_the_links_are_found(self):
        # A checker that found no links would pass the test above on any tree.
        relative = [target for document in documents(SOURCE)
                    for _, target in links(read(os.path.join(SOURCE, document)))
                    if not SCHEME.match(target)]
        self.assertGreaterEqual(len(relative), 30, relative)

    def test_every_page_is_reached_from_the_readme(self):
        # A page that nothing leads to is lost to a reader who starts at the README.
        reached = set()
        waiting = ["README.md"]
        while waiting:
            document = waiting.pop()
            # A missing page is the other test's to report.
            if (document in reached or not document.endswith(".md")
                    or not os.path.isfile(os.path.join(SOURCE, document))):
                continue
            reached.add(document)
            folder = os.path.dirname(document)
            for _, target in links(read(os.path.join(SOURCE, document))):
                location = urllib.parse.unquote(target.partition("#")[0])
                if location and not SCHEME.match(location):
                    waiting.append(os.path.normpath(os.path.join(folder, location)))
        self.assertEqual(sorted(set(documents(SOURCE)) - reached), [],
                         "pages that no link leads to from the README")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
