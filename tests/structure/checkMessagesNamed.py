#!/usr/bin/python3
"""Checks that a test names every row of the message table.

The rows of EQNKIT_MESSAGES (Include/sc/MessageKeys.h) are the keys and texts the toolkit
shows; a row that no test states can be broken, or written where it should not be, without
any test failing. A test names a row by its text in a string literal, as it states what it
expects (the key with its place, the whole entry of an error log); a mention of the row's
constant in code names nothing, and checkMessagesReached.py checks that a test run shows it:

- a key (a row of a key road) stands whole in a literal: nothing of a name before it, no
  letter, digit or underscore after it;
- a text stands in one literal (adjacent literals joined) with each "@" taken by at least one
  character of an argument (or kept as "@"), nothing of a word before it and no letter,
  digit, "!", "." or "?" after it; or the literal holds the larger part of the text, cut at
  an "@" where the literal ends or begins (the rest is then made by the test's code). A
  text with fewer than MIN_FIXED characters besides its "@"s stands only as a whole entry
  of an error log, "(line,section):text" on a line of its own; a text of "@"s alone in no
  literal.

Comments, Python docstrings and preprocessor lines name nothing. The test files are the
C++ and Python sources under tests/, but for the scripts beside this one; build trees and
hidden folders are skipped.

Rows no test names yet stand in an allow-list (tests/structure/messagesUnnamed.txt), one
constant a line, which may only shrink: the check fails on a row that no test names and the
list does not hold, on a listed row that a test names, and on a listed name that is no row.

Usage: checkMessagesNamed.py ROOT [--write]. Prints each problem as `file:line: message`
and exits with 1 when there is one. With --write the allow-list is first written anew with
the rows no test names (for merging branches that add rows and tests; it may only shrink
otherwise).
"""

import ast
import io
import os
import re
import sys
import tokenize

from messageTable import (KEY_ROADS, arguments_and_write, first_match, judge, key_patterns, longer_rows, read_table,
                          text_patterns, unescape)
from sourceTree import tree_files

TESTS = "tests"
ALLOW_LIST = os.path.join("tests", "structure", "messagesUnnamed.txt")

CPP_EXTENSIONS = (".cpp", ".cc", ".h", ".hpp", ".inl")
PY_EXTENSIONS = (".py",)

RAW_OPENING = re.compile(r'R"([^()\\\s]{0,16})\(')
LITERAL_PREFIXES = {"L", "u", "U", "u8", "R", "LR", "uR", "UR", "u8R"}
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


class CppSource:
    """The string literals (adjacent ones joined) of a C++ source, with their lines;
    comments and preprocessor lines are passed over."""

    def __init__(self, text):
        self.literals = []  # (line, text)
        self._read(text)

    def _read(self, text):
        i, n, line = 0, len(text), 1
        line_start = True
        joinable = False
        while i < n:
            c = text[i]
            if c == "\n":
                line += 1
                line_start = True
                i += 1
                continue
            if c in " \t\r\f\v":
                i += 1
                continue
            if line_start and c == "#":
                while i < n and text[i] != "\n":
                    if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                        line += 1
                        i += 1
                    i += 1
                continue
            line_start = False
            if text.startswith("//", i):
                end = text.find("\n", i)
                i = n if end < 0 else end
                continue
            if text.startswith("/*", i):
                end = text.find("*/", i + 2)
                end = n if end < 0 else end + 2
                line += text.count("\n", i, end)
                i = end
                continue
            word = IDENTIFIER.match(text, i)
            if word and word.end() < n and text[word.end()] in "\"'" and word.group(0) in LITERAL_PREFIXES:
                if word.group(0).endswith("R"):
                    end = self._raw(text, word.end() - 1, line, joinable)
                    line += text.count("\n", i, end)
                    i, joinable = end, True
                else:
                    i, joinable = self._quoted(text, word.end(), line, joinable)
                continue
            if word:
                i, joinable = word.end(), False
                continue
            if c.isdigit():  # a number, whose digit separators are no quotes
                i = re.compile(r"[\w.']*").match(text, i).end()
                joinable = False
                continue
            if c in "\"'":
                i, joinable = self._quoted(text, i, line, joinable)
                continue
            joinable = False
            i += 1

    def _quoted(self, text, i, line, joinable):
        """Reads the string or character literal whose quote stands at i: the index after it
        and whether a string literal after it joins this one."""
        quote = text[i]
        end = i + 1
        while end < len(text) and text[end] != quote and text[end] != "\n":
            end += 2 if text[end] == "\\" else 1
        if quote != '"':
            return end + 1, False
        self._add(line, unescape(text[i + 1 : end]), joinable)
        return end + 1, True

    def _raw(self, text, i, line, joinable):
        """Reads the raw literal whose R starts at i; the index after it."""
        match = RAW_OPENING.match(text, i)
        if not match:
            return i + 1
        close = text.find(")" + match.group(1) + '"', match.end())
        end = len(text) if close < 0 else close
        self._add(line, text[match.end() : end], joinable)
        return end + len(match.group(1)) + 2 if close >= 0 else end

    def _add(self, line, value, joinable):
        if joinable and self.literals:
            first_line, before = self.literals[-1]
            self.literals[-1] = (first_line, before + value)
        else:
            self.literals.append((line, value))


def python_literals(text):
    """The string literals of a Python source (adjacent ones joined) but its docstrings; an
    f-string gives the pieces between its replacement fields."""
    literals = []
    joinable = False
    previous = tokenize.NEWLINE
    tokens = list(tokenize.generate_tokens(io.StringIO(text).readline))
    for k, token in enumerate(tokens):
        if token.type in (tokenize.NL, tokenize.COMMENT):
            continue
        if token.type != tokenize.STRING:
            joinable = False
            if token.type not in (tokenize.INDENT, tokenize.DEDENT):
                previous = token.type
            continue
        if previous in (tokenize.NEWLINE, tokenize.INDENT, tokenize.DEDENT) and statement_ends(tokens, k):
            continue  # a docstring or a bare string statement
        prefix = re.match(r"[A-Za-z]*", token.string).group(0).lower()
        if "f" in prefix:
            quote = token.string[len(prefix)]
            width = 3 if token.string[len(prefix) :].startswith(quote * 3) else 1
            body = token.string[len(prefix) + width : len(token.string) - width]
            pieces = re.split(r"(?<!\{)\{[^{}]*\}(?!\})", body)
            values = [unescape(p.replace("{{", "{").replace("}}", "}")) for p in pieces]
        else:
            values = [ast.literal_eval(token.string)]
            if isinstance(values[0], bytes):
                values = [values[0].decode("latin-1")]
        line = token.start[0]
        if joinable and literals:
            first_line, before = literals[-1]
            literals[-1] = (first_line, before + values[0])
            values = values[1:]
        literals.extend((line, v) for v in values)
        joinable = True
        previous = tokenize.STRING
    return literals


def statement_ends(tokens, k):
    """Whether the string tokens from k on are a statement of their own."""
    for token in tokens[k + 1 :]:
        if token.type in (tokenize.STRING, tokenize.NL, tokenize.COMMENT):
            continue
        return token.type in (tokenize.NEWLINE, tokenize.ENDMARKER)
    return True


def test_files(root):
    """The test sources, but for the checks beside this script."""
    here = os.path.dirname(os.path.realpath(__file__))
    own = {os.path.realpath(os.path.join(root, ALLOW_LIST))}
    for path in tree_files(os.path.join(root, TESTS), lambda name: name.endswith(CPP_EXTENSIONS + PY_EXTENSIONS)):
        real = os.path.realpath(path)
        if real not in own and os.path.dirname(real) != here:
            yield path


def read_tests(root):
    """Every literal of the test files, with its place."""
    literals = []  # (place, text)
    for path in test_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        where = os.path.relpath(path, root)
        if path.endswith(PY_EXTENSIONS):
            try:
                found = python_literals(text)
            except (tokenize.TokenError, SyntaxError, ValueError) as error:
                sys.exit(f"{where}: cannot read: {error}")
        else:
            found = CppSource(text).literals
        literals.extend((f"{where}:{line}", value) for line, value in found)
    return literals


def patterns_of(row):
    _, _, road, text = row
    return key_patterns(text) if road in KEY_ROADS else text_patterns(text)


def where_named(row, rows, literals):
    """The place of a test that names the row; None: no test does."""
    found = first_match(patterns_of(row), longer_rows(row, rows, patterns_of), literals)
    return found[0] if found else None


def check(root, write):
    rows = read_table(root)
    literals = read_tests(root)
    places = {row[1]: where_named(row, rows, literals) for row in rows}
    return judge(root, rows, places, ALLOW_LIST, "named", write)


if __name__ == "__main__":
    arguments, write = arguments_and_write(sys.argv[1:])
    if len(arguments) != 1:
        sys.exit("Usage: checkMessagesNamed.py ROOT [--write]")
    sys.exit(check(arguments[0], write))
