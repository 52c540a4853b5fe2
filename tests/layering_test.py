"""The map's table of folders against the code: every #include of a project header is one
that docs/architecture.md allows the including folder, and no file outside the seam
includes the system's own headers.

Usage: layering_test.py SOURCE-DIR
"""

import os
import re
import sys
import unittest

SOURCE_DIR = None

# Folders whose every file may include anything: they test, fuzz or time the rest.
UNCHECKED = {"tests", "fuzz", "bench"}
# Headers that call the system, which only platform/ (and the unchecked folders) include.
SYSTEM_HEADER = re.compile(
    r"^(unistd|fcntl|poll|dirent|pwd|grp|spawn|sched|signal|csignal|termios|windows|"
    r"winsock2|ws2tcpip|shellapi|shlobj|io|direct|sys/.*|linux/.*)\.?h?$")
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"', re.MULTILINE)
ANY_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.MULTILINE)
SOURCE_ENDINGS = (".cc", ".h", ".h.in")


def folder_table(text):
    """The map's rows as {folder: set of folders it may include}."""
    table = {}
    for line in text.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3:
            continue
        named = re.findall(r"`([a-z_]+)/`", cells[0])
        if not named:
            continue
        allowed = set(re.findall(r"`([a-z_]+)/`", cells[2]))
        for folder in named:
            table[folder] = allowed | {folder}
    return table


def sources(folder):
    root = os.path.join(SOURCE_DIR, folder)
    for name in sorted(os.listdir(root)):
        if name.endswith(SOURCE_ENDINGS):
            yield name, open(os.path.join(root, name), encoding="utf-8").read()


def is_test(name):
    return re.search(r"_test(_[a-z0-9]+)?\.cc$", name) or name.startswith("fake_")


class Layering(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(SOURCE_DIR, "docs", "architecture.md"), encoding="utf-8") as f:
            self.table = folder_table(f.read())

    def test_the_map_names_every_folder_of_code(self):
        code_folders = {
            entry for entry in os.listdir(SOURCE_DIR)
            if os.path.isdir(os.path.join(SOURCE_DIR, entry)) and entry not in UNCHECKED
            and any(name.endswith(SOURCE_ENDINGS) for name in os.listdir(os.path.join(SOURCE_DIR, entry)))
        }
        self.assertEqual(sorted(code_folders - set(self.table)), [],
                         "folders of code that docs/architecture.md does not name")

    def test_each_folder_includes_only_what_the_map_allows(self):
        wrong = []
        for folder, allowed in sorted(self.table.items()):
            if folder in UNCHECKED:
                continue
            for name, text in sources(folder):
                # A test may drive the programs above its module, the fakes and the helpers.
                if is_test(name):
                    continue
                for included in PROJECT_INCLUDE.findall(text):
                    if included not in allowed:
                        wrong.append(f"{folder}/{name} includes {included}/")
        self.assertEqual(wrong, [], "includes that docs/architecture.md does not allow")

    def test_only_the_seam_includes_the_system(self):
        wrong = []
        for folder in sorted(self.table):
            if folder in UNCHECKED or folder == "platform":
                continue
            for name, text in sources(folder):
                for header in ANY_INCLUDE.findall(text):
                    if SYSTEM_HEADER.match(header):
                        wrong.append(f"{folder}/{name} includes <{header}>")
        self.assertEqual(wrong, [], "the system's headers outside platform/")

    def test_the_table_is_read(self):
        # A reworded table must not leave the other tests checking nothing.
        self.assertIn("store", self.table)
        self.assertIn("platform", self.table["store"])


if __name__ == "__main__":
    SOURCE_DIR = sys.argv.pop(1)
    unittest.main()
