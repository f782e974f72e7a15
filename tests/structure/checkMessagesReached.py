#!/usr/bin/python3
"""Checks that a whole test run shows every row of the message table.

The rows of EQNKIT_MESSAGES (Include/sc/MessageKeys.h) are the keys and texts the toolkit
shows. A test that names a row may still not make the toolkit show it (a row that no code
sends passes every test that names it); this check judges what a run of the tests made
appear. Each test process records the texts it was shown (tests/support/MessageRecord.h for
the C++ tests, tests/python/conftest.py for the Python ones): every key and text a test's
logger receives, and every error log and console output a test reads. It writes them to a
file of its own in the record folder, with a line "test <name>" for each test that ran and a
line "shown <text>" for each text (a backslash, a line break and a carriage return escaped).
CTest clears the folder before a run and runs this check after every other test
(tests/CMakeLists.txt, the fixture messageRecord).

A row is reached when a recorded text shows it:

- a key (a row of a key road) stands whole in it: nothing of a name before it, no letter,
  digit or underscore after it (arguments may follow it);
- a text stands in it with each "@" an argument (one or more characters of its line),
  nothing of a word before it and no letter, digit, "!", "." or "?" after it; a text with
  fewer than MIN_FIXED characters besides its "@"s only as a whole entry of an error log,
  "(line,section):text" on a line of its own; a text of "@"s alone in none.

Where a longer row whose text begins with this row's text stands, that row is reached, not
this one.

Only a whole run is judged: every test of the run that records (the tests that require the
fixture messageRecord and are not disabled) must have left its name in the record, a
GoogleTest test the name its --gtest_filter gives, another test its CTest name. On a partial
run (`ctest -R`, a test that crashed) the check says so and exits with SKIPPED.

Rows no test reaches yet stand in an allow-list (tests/structure/messagesUnreached.txt), one
constant a line, which may only shrink: the check fails on a row that no test reaches and
the list does not hold, on a listed row that a test reaches, and on a listed name that is no
row.

Usage: checkMessagesReached.py ROOT RECORD (--ctest CTEST BUILD | --tests LIST) [--write]
The tests of the run are those of `CTEST --show-only=json-v1` in the build folder BUILD, or
those of LIST, a file of that form. Prints each problem as `file:line: message` and exits
with 1 when there is one. With --write the allow-list is first written anew with the rows no
test reaches (for merging branches that add rows and tests).
"""

import bisect
import json
import os
import subprocess
import sys

from messageTable import (KEY_ROADS, arguments_and_write, first_match, judge, key_patterns, longer_rows, read_table,
                          text_patterns)

ALLOW_LIST = os.path.join("tests", "structure", "messagesUnreached.txt")
FIXTURE = "messageRecord"
SKIPPED = 77
UNESCAPES = {"\\": "\\", "n": "\n", "r": "\r"}


def unescaped(text):
    """A recorded text as it was shown."""
    out = []
    i = 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append(UNESCAPES.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def read_record(folder):
    """The names of the tests that left a record, and each text shown with the first test
    that showed it."""
    names = set()
    shown = {}
    if not os.path.isdir(folder):
        return names, shown
    for file in sorted(os.listdir(folder)):
        with open(os.path.join(folder, file), encoding="utf-8", errors="surrogateescape") as f:
            lines = f.read().split("\n")
        tests = [line[len("test ") :] for line in lines if line.startswith("test ")]
        names.update(tests)
        for line in lines:
            if line.startswith("shown "):
                shown.setdefault(unescaped(line[len("shown ") :]), tests[0] if tests else file)
    return names, shown


def recording_tests(listing):
    """The names the tests of a ctest --show-only=json-v1 listing leave in the record: of each
    test that requires the fixture and is not disabled, its --gtest_filter or its name."""
    names = []
    for test in listing.get("tests", []):
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if FIXTURE not in properties.get("FIXTURES_REQUIRED", []) or properties.get("DISABLED"):
            continue
        filters = [a for a in test.get("command", []) if a.startswith("--gtest_filter=")]
        names.append(filters[0][len("--gtest_filter=") :] if filters else test["name"])
    return names


def read_listing(arguments):
    if arguments[0] == "--tests":
        with open(arguments[1], encoding="utf-8") as f:
            return json.load(f)
    answer = subprocess.run([arguments[1], "--show-only=json-v1"], cwd=arguments[2], capture_output=True, text=True,
                            check=True)
    return json.loads(answer.stdout)


def patterns_of(row):
    _, _, road, text = row
    return key_patterns(text) if road in KEY_ROADS else text_patterns(text, cuts=False)


class Shown:
    """The texts shown, in one string apart by blank lines, and who showed each first."""

    def __init__(self, shown):
        self.texts = list(shown)
        self.by = [shown[t] for t in self.texts]
        self.starts = []
        at = 0
        for text in self.texts:
            self.starts.append(at)
            at += len(text) + 2
        self.whole = "\n\n".join(self.texts)

    def where(self, row, rows):
        """The test that showed the row first; None: none did."""
        patterns = patterns_of(row)
        # A text shows a row only where it holds the row's longest fixed part.
        if not patterns or max(row[3].split("@"), key=len) not in self.whole:
            return None
        found = first_match(patterns, longer_rows(row, rows, patterns_of), [(None, self.whole)])
        return self.by[bisect.bisect_right(self.starts, found[1]) - 1] if found else None


def check(root, folder, arguments, write):
    expected = recording_tests(read_listing(arguments))
    names, shown = read_record(folder)
    absent = [name for name in expected if name not in names]
    if absent:
        print(f"a partial run: {len(absent)} of {len(expected)} recording tests left no record "
              f"(the first {absent[0]}); nothing is judged")
        return SKIPPED
    rows = read_table(root)
    record = Shown(shown)
    places = {row[1]: record.where(row, rows) for row in rows}
    return judge(root, rows, places, ALLOW_LIST, "reached", write)


if __name__ == "__main__":
    arguments, write = arguments_and_write(sys.argv[1:])
    if len(arguments) < 4 or arguments[2] not in ("--ctest", "--tests") or \
            len(arguments) != (5 if arguments[2] == "--ctest" else 4):
        sys.exit("Usage: checkMessagesReached.py ROOT RECORD (--ctest CTEST BUILD | --tests LIST) [--write]")
    sys.exit(check(arguments[0], arguments[1], arguments[2:], write))
