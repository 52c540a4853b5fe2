"""The Thunderbird add-on's modules under node: every thunderbird/*.test.js.

Usage: thunderbird_node_test.py THUNDERBIRD-DIR
Exits with 77 (skipped) where node is missing, unless PLUMO_REQUIRE_NODE is set.
"""

import glob
import os
import shutil
import subprocess
import sys

if __name__ == "__main__":
    folder = sys.argv[1]
    node = shutil.which("node") or shutil.which("nodejs")
    if not node:
        print("needs node (Debian's nodejs)")
        sys.exit(1 if os.environ.get("PLUMO_REQUIRE_NODE") else 77)
    tests = sorted(glob.glob(os.path.join(folder, "*.test.js")))
    if not tests:
        sys.exit(f"no *.test.js in {folder}")
    sys.exit(subprocess.run([node, "--test", *tests], check=False).returncode)
