#!/usr/bin/python3
"""Checks that a test names every row of the message table.

The rows of EQNKIT_MESSAGES (Include/sc/MessageKeys.h) are the keys and texts the toolkit
shows; a row that no test names can be broken, or written where it should not be, without
any test failing. A test names a row by its constant in code (`msg::name`, or the bare name in
a file that uses `namespace sc::msg`) or by its text in a string literal:

- a key (a row of a key road) stands whole in a literal: nothing of a name before it, no
  letter, digit or underscore after it;
- a text stands in one literal (adjacent literals joined) with each "@" taken by at least one
  character of an argument (or kept as "@"), nothing of a word before it and no letter,
  digit, "!", "." or "?" after it; or the literal holds the larger part of the text, cut at
  an "@" where the literal ends or begins (the rest is then made by the test's code). A
  text with fewer than MIN_FIXED characters besides its "@"s stands only as a whole entry
  of an error log, "(line,section):text" on a line of its own; a text of "@"s alone is
  named by its constant alone.

Comments, Python docstrings and preprocessor lines name nothing. The test files are the
C++ and Python sources under tests/, but for this script; build trees and hidden folders
are skipped.

Rows no test names yet stand in an allow-list (tests/structure/messagesUnnamed.txt), one
constant a line, which may only shrink: the check fails on a row that no test names and the
list does not hold, on a listed row that a test names, and on a listed name that is no row.

Usage: checkMessagesNamed.py ROOT. Prints each problem as `file:line: message` and exits
with 1 when there is one.
"""

import ast
import io
import os
import re
import sys
import tokenize

TABLE = os.path.join("Include", "sc", "MessageKeys.h")
TESTS = "tests"
ALLOW_LIST = os.path.join("tests", "structure", "messagesUnnamed.txt")
TABLE_MACRO = "EQNKIT_MESSAGES"

# Roads whose rows are keys; every other road of the table holds texts. A road the script
# does not know is reported, so that a new one is given its kind here.
KEY_ROADS = {"Loader", "Counting", "Solving", "ModelBuilder", "Tree", "Library"}
TEXT_ROADS = {"ParserLog", "TreeLog", "XmlLog", "BuildLog", "SolveLog", "LibraryText"}
MIN_FIXED = 8

CPP_EXTENSIONS = (".cpp", ".cc", ".h", ".hpp", ".inl")
PY_EXTENSIONS = (".py",)

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?", "a": "\a",
           "b": "\b", "f": "\f", "v": "\v"}


def unescape(body):
    """The characters of a C++ literal's body."""
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\" or i + 1 == len(body):
            out.append(c)
            i += 1
            continue
        e = body[i + 1]
        if e == "x":
            match = re.match(r"[0-9A-Fa-f]+", body[i + 2 :])
            digits = match.group(0) if match else "0"
            out.append(chr(int(digits, 16) & 0xFF))
            i += 2 + (len(digits) if match else 0)
        elif e in "01234567":
            match = re.match(r"[0-7]{1,3}", body[i + 1 :])
            out.append(chr(int(match.group(0), 8)))
            i += 1 + len(match.group(0))
        else:
            out.append(ESCAPES.get(e, e))
            i += 2
    return "".join(out)


RAW_OPENING = re.compile(r'R"([^()\\\s]{0,16})\(')
LITERAL_PREFIXES = {"L", "u", "U", "u8", "R", "LR", "uR", "UR", "u8R"}
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


class CppSource:
    """The string literals (adjacent ones joined) and the identifiers of a C++ source, with
    their lines; comments and preprocessor lines are passed over."""

    def __init__(self, text):
        self.literals = []  # (line, text)
        self.identifiers = []  # (line, name, qualified by msg::)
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
                qualified = re.search(r"\bmsg\s*::\s*$", text[max(0, i - 16) : i]) is not None
                self.identifiers.append((line, word.group(0), qualified))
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


def read_table(root):
    """The rows of the table: (line, constant, road, text)."""
    path = os.path.join(root, TABLE)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.find("#define " + TABLE_MACRO + "(")
    if start < 0:
        sys.exit(f"{TABLE}: no {TABLE_MACRO} table")
    # The macro runs to its first line that does not end in a backslash.
    lines = text[start:].split("\n")
    length = next((k + 1 for k, l in enumerate(lines) if not l.rstrip().endswith("\\")), len(lines))
    body = "\n".join(lines[:length])
    first_line = text.count("\n", 0, start) + 1
    blanked = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), body, flags=re.S)
    rows = []
    row = re.compile(r'\bX\(\s*(\w+)\s*,\s*(\w+)\s*,\s*((?:"(?:[^"\\\n]|\\.)*"\s*\\?\s*)+)\)')
    for match in row.finditer(blanked):
        pieces = re.findall(r'"((?:[^"\\\n]|\\.)*)"', match.group(3))
        line = first_line + blanked.count("\n", 0, match.start())
        rows.append((line, match.group(1), match.group(2), unescape("".join(pieces))))
    # Every X( of the table a row: a row the check cannot read would pass unchecked.
    if len(re.findall(r"\bX\(", blanked)) != len(rows):
        sys.exit(f"{TABLE}: a row of {TABLE_MACRO} that the check cannot read")
    return rows


def key_patterns(key):
    return [re.compile(r"(?<![\w@.])" + re.escape(key) + r"(?!\w)")]


ARGUMENT = r"[^\n]+?"
TEXT_START = r"(?<!\w)"
TEXT_END = r"(?![\w!.?])"
# A whole entry of an error log: "(" line "," section "):" text, on a line of its own.
WHOLE_ENTRY_START = r"(?:^|\n)\(\d+,\w+\):"
WHOLE_ENTRY_END = r"(?=$|\n)"


def text_patterns(text):
    """The forms a literal may give a text in: whole, or cut at an "@" where the literal
    ends or begins (the argument and the rest then come from the test's code), keeping the
    larger part of the text's characters. A short text only as a whole error-log entry; a
    text of arguments alone in none."""
    fragments = text.split("@")
    fixed = [len(f) for f in fragments]

    def joined(part):
        return ARGUMENT.join(re.escape(f) for f in part)

    if sum(fixed) == 0:
        return []
    if sum(fixed) < MIN_FIXED:
        return [re.compile(WHOLE_ENTRY_START + joined(fragments) + WHOLE_ENTRY_END)]

    # A text that begins with a letter or digit does not continue a word.
    start = TEXT_START if re.match(r"\w", text) else ""
    patterns = [start + joined(fragments) + TEXT_END]
    for cut in range(1, len(fragments)):
        head, tail = sum(fixed[:cut]), sum(fixed[cut:])
        if head >= max(MIN_FIXED, tail):
            patterns.append(start + joined(fragments[:cut]) + r"\Z")
        if tail >= max(MIN_FIXED, head):
            patterns.append(r"\A" + joined(fragments[cut:]) + TEXT_END)
    return [re.compile(p) for p in patterns]


def test_files(root):
    own = {os.path.realpath(__file__), os.path.realpath(os.path.join(root, ALLOW_LIST))}
    for current, subfolders, files in os.walk(os.path.join(root, TESTS)):
        if "CMakeCache.txt" in files:
            subfolders[:] = []
            continue
        subfolders[:] = sorted(s for s in subfolders if not s.startswith("."))
        for name in sorted(files):
            path = os.path.join(current, name)
            if name.endswith(CPP_EXTENSIONS + PY_EXTENSIONS) and os.path.realpath(path) not in own:
                yield path


USING_MSG = re.compile(r"\busing\s+namespace\s+(?:sc\s*::\s*)?msg\s*;")


def without_comments(text):
    """The text without its comments, for finding a using-directive."""
    return re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)


def read_tests(root):
    """Every literal and every constant-like name of the test files, with its place."""
    literals = []  # (place, text)
    names = {}  # name -> first place
    for path in test_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        where = os.path.relpath(path, root)
        if path.endswith(PY_EXTENSIONS):
            try:
                found = python_literals(text)
            except (tokenize.TokenError, SyntaxError, ValueError) as error:
                sys.exit(f"{where}: cannot read: {error}")
            literals.extend((f"{where}:{line}", value) for line, value in found)
            continue
        source = CppSource(text)
        literals.extend((f"{where}:{line}", value) for line, value in source.literals)
        bare = USING_MSG.search(without_comments(text)) is not None
        for line, name, qualified in source.identifiers:
            if (qualified or bare) and name not in names:
                names[name] = f"{where}:{line}"
    return literals, names


def read_allow_list(root):
    path = os.path.join(root, ALLOW_LIST)
    entries = []
    if not os.path.exists(path):
        return entries
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            entry = line.split("#", 1)[0].strip()
            if entry:
                entries.append((number, entry))
    return entries


def patterns_of(row):
    _, _, road, text = row
    return key_patterns(text) if road in KEY_ROADS else text_patterns(text)


def where_named(row, longer, literals, names):
    """The place of a test that names the row; None: no test does. A place where a longer
    row that begins with this row's text stands names that row, not this one."""
    constant = row[1]
    if constant in names:
        return names[constant]
    patterns = patterns_of(row)
    for place, value in literals:
        for pattern in patterns:
            for match in pattern.finditer(value):
                if not any(other.match(value, match.start()) for other in longer):
                    return place
    return None


def longer_rows(row, rows):
    """The patterns of the rows whose texts begin with this row's text."""
    text = row[3]
    return [p for other in rows if other[3] != text and other[3].startswith(text) for p in patterns_of(other)]


def check(root):
    rows = read_table(root)
    literals, names = read_tests(root)
    allowed = read_allow_list(root)
    problems = []
    for line, constant, road, _ in rows:
        if road not in KEY_ROADS and road not in TEXT_ROADS:
            problems.append((TABLE, line, f"{constant}: road {road} is neither a key road nor a text road"))
    by_constant = {row[1]: row for row in rows}
    listed = {}
    for number, entry in allowed:
        if entry in listed:
            problems.append((ALLOW_LIST, number, f"{entry} is listed twice"))
            continue
        listed[entry] = number
        if entry not in by_constant:
            problems.append((ALLOW_LIST, number, f"{entry} is no row of the message table"))
    named = 0
    for row in rows:
        place = where_named(row, longer_rows(row, rows), literals, names)
        constant = row[1]
        if place:
            named += 1
            if constant in listed:
                problems.append((ALLOW_LIST, listed[constant], f"{constant} is named by a test ({place}): "
                                 "take it off the list"))
        elif constant not in listed:
            problems.append((TABLE, row[0], f"{constant} is named by no test"))
    problems.sort()
    for path, line, message in problems:
        print(f"{path}:{line}: {message}")
    summary = f"{len(rows)} rows, {named} named by tests, {len(listed)} listed as unnamed"
    if problems:
        print(f"{summary}; {len(problems)} problems")
        return 1
    print(summary)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("Usage: checkMessagesNamed.py ROOT")
    sys.exit(check(sys.argv[1]))
