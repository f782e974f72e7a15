#!/usr/bin/python3
"""Checks that every source file of the tree is under 900 lines.

A file that grows to the limit is split at a seam of its own (a class's members into
member-definition files, a test's cases into files by what they test) rather than let grow
on. The sources are those of C++ (.h, .hpp, .cpp, .cc, .c, .inl), Python (.py) and CMake
(CMakeLists.txt, .cmake), and the templates of such a file (its name and .in, as the probe
trees of the tests keep them). A line is a line feed, or text after the last one. Build
trees (folders with a CMakeCache.txt) and hidden folders are skipped.

Usage: checkFileLengths.py ROOT. Prints each file of 900 lines or more and exits with 1
when there is one.
"""

import os
import sys

from sourceTree import tree_files

LIMIT = 900
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inl", ".py", ".cmake")
SOURCE_NAMES = ("CMakeLists.txt",)
TEMPLATE_SUFFIX = ".in"


def is_source(name):
    if name.endswith(TEMPLATE_SUFFIX):
        name = name[: -len(TEMPLATE_SUFFIX)]
    return name in SOURCE_NAMES or name.endswith(SOURCE_SUFFIXES)


def line_count(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.count(b"\n") + (1 if data and not data.endswith(b"\n") else 0)


def check(root):
    checked = 0
    problems = []
    for path in tree_files(root, is_source):
        checked += 1
        lines = line_count(path)
        if lines >= LIMIT:
            problems.append(f"{os.path.relpath(path, root)}: {lines} lines")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{checked} source files, {len(problems)} of {LIMIT} lines or more")
        return 1
    print(f"{checked} source files, each under {LIMIT} lines")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("Usage: checkFileLengths.py ROOT")
    sys.exit(check(sys.argv[1]))
