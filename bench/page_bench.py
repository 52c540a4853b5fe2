#!/usr/bin/python3
"""The page's answers on large stores, beside grep -c reading the same store.

    bench/page_bench.py PLUMO-EDIT DIRECTORY... [--rounds N]

Starts `plumo-edit gui --no-browser` in each directory (a store of the entries
bench/compare.sh generates), opens a session as the page does, and in each round asks
every server for the first page of entries and for a search that matches one entry,
each beside a run of `grep -c '^;' Plumo.ini` in the same directory, the directories
taking turns. Prints, a line per directory: the median ms of the first page, of the
search and of grep, and the server's peak resident memory in KiB after the rounds.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from gui_server import GuiServer  # noqa: E402

# The page's own first request (gui_page.js: perPage).
FIRST_PAGE = {"first": 0, "count": 20, "search": "", "tag": ""}


def entries_in(directory):
    with open(os.path.join(directory, "Plumo.ini"), "rb") as store:
        for line in store:
            if line.startswith(b"Sigs="):
                return int(line[5:])
    raise SystemExit("no Sigs in " + directory)


def one_match_search(directory):
    # compare.sh's entries read "Signature entry number N, ...": the comma ends N.
    return dict(FIRST_PAGE, search="number %d," % (entries_in(directory) * 3 // 4 + 1))


def timed(work):
    start = time.perf_counter()
    work()
    return (time.perf_counter() - start) * 1000


def answer(server, body):
    status, reply = server.call("entries", body, timeout=60)
    if status != 200:
        raise SystemExit("the server answered %d: %s" % (status, reply))
    return reply


def grep(directory):
    # grep stops at its first match when its output is /dev/null: give it a pipe.
    subprocess.run(["grep", "-c", "^;", "Plumo.ini"], cwd=directory, check=True,
                   stdout=subprocess.PIPE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("directories", nargs="+")
    parser.add_argument("--rounds", type=int, default=30)
    arguments = parser.parse_args()

    servers, searches, times = [], [], []
    try:
        for directory in arguments.directories:
            server = GuiServer(os.path.abspath(arguments.program), directory)
            servers.append(server)
            server.open_session()
            search = one_match_search(directory)
            found = answer(server, search)
            if found["matches"] != 1:
                raise SystemExit("the search %r matched %d entries in %s" %
                                 (search["search"], found["matches"], directory))
            searches.append(search)
            times.append(([], [], []))
        for _ in range(arguments.rounds):
            for server, search, directory, (page, found, read) in zip(
                    servers, searches, arguments.directories, times):
                page.append(timed(lambda: answer(server, FIRST_PAGE)))
                found.append(timed(lambda: answer(server, search)))
                read.append(timed(lambda: grep(directory)))
        for server, (page, found, read) in zip(servers, times):
            print("%.2f %.2f %.2f %d" % (statistics.median(page), statistics.median(found),
                                         statistics.median(read), server.memory_kb("VmHWM")))
    finally:
        for server in servers:
            server.stop()


if __name__ == "__main__":
    main()
