"""The user's guide, docs/guide.md, quotes the messages as the README's message tables
give them: a message changed there and not in the guide fails here.

Usage: guide_messages_test.py GUIDE README
"""
import re
import sys


def first_cells(text):
    """The first cell of every row of every table whose head is "| message |"."""
    cells, in_table = [], False
    for line in text.splitlines():
        if line.startswith("| message |"):
            in_table = True
        elif not line.startswith("|"):
            in_table = False
        elif in_table and not line.startswith("|---"):
            cells.append(line.split("|")[1].strip())
    return cells


def main(guide_path, readme_path):
    with open(guide_path, encoding="utf-8") as f:
        guide = first_cells(f.read())
    with open(readme_path, encoding="utf-8") as f:
        readme = first_cells(f.read())
    if not guide:
        print(f"{guide_path}: no message table")
        return 1
    failures = 0
    for message in guide:
        # The guide leaves out what follows the message's first sentence or two, and
        # writes N for the README's number.
        pattern = re.escape(message).replace(r"\ ", r"\s+")
        if not any(re.match(pattern, row) for row in readme):
            print(f"{guide_path}: the README has no message that starts with: {message}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
