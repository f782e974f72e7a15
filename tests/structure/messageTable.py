"""The message table as the message checks read it, and what they share.

The rows of EQNKIT_MESSAGES (Include/sc/MessageKeys.h) are the keys and texts the toolkit
shows. checkMessagesNamed.py checks that a test names each row, checkMessagesReached.py that
a test run shows it; both find a row in a text by the patterns made here, and both hold an
allow-list of the rows they do not find yet, which may only shrink.
"""

import os
import re
import sys

TABLE = os.path.join("Include", "sc", "MessageKeys.h")
TABLE_MACRO = "EQNKIT_MESSAGES"

# Roads whose rows are keys; every other road of the table holds texts. A road the script
# does not know is reported, so that a new one is given its kind here.
KEY_ROADS = {"Loader", "Counting", "Solving", "ModelBuilder", "Tree", "Library"}
TEXT_ROADS = {"ParserLog", "TreeLog", "XmlLog", "BuildLog", "SolveLog", "LibraryText"}
# A text with fewer characters besides its "@"s stands only as a whole entry of an error log.
MIN_FIXED = 8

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
    """A key stands whole: nothing of a name before it, no letter, digit or underscore after
    it (arguments may follow it)."""
    return [re.compile(r"(?<![\w@.])" + re.escape(key) + r"(?!\w)")]


# An argument of a text: at least one character of its line.
ARGUMENT = r"[^\n]+?"
TEXT_START = r"(?<!\w)"
TEXT_END = r"(?![\w!.?])"
# A whole entry of an error log: "(" line "," section "):" text, on a line of its own.
WHOLE_ENTRY_START = r"(?:^|\n)\(\d+,\w+\):"
WHOLE_ENTRY_END = r"(?=$|\n)"


def text_patterns(text, cuts=True):
    """The forms a text stands in with each "@" an argument: whole, nothing of a word before
    it and no letter, digit, "!", "." or "?" after it; with cuts also cut at an "@" where the
    string ends or begins (a literal whose argument and rest come from a test's code), keeping
    the larger part of the text's characters. A short text only as a whole error-log entry; a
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
    for cut in range(1, len(fragments) if cuts else 1):
        head, tail = sum(fixed[:cut]), sum(fixed[cut:])
        if head >= max(MIN_FIXED, tail):
            patterns.append(start + joined(fragments[:cut]) + r"\Z")
        if tail >= max(MIN_FIXED, head):
            patterns.append(r"\A" + joined(fragments[cut:]) + TEXT_END)
    return [re.compile(p) for p in patterns]


def longer_rows(row, rows, patterns_of):
    """The patterns of the rows whose texts begin with this row's text: where one of them
    stands, that row stands, not this one."""
    text = row[3]
    return [p for other in rows if other[3] != text and other[3].startswith(text) for p in patterns_of(other)]


def first_match(patterns, longer, texts):
    """The place of the first text in which a pattern stands where no longer row does, and
    where in the text it stands; None where there is none. texts: (place, text)."""
    for place, value in texts:
        for pattern in patterns:
            for match in pattern.finditer(value):
                if not any(other.match(value, match.start()) for other in longer):
                    return place, match.start()
    return None


def read_allow_list(root, allow_list):
    """The entries of an allow-list: (line, constant); # begins a comment."""
    path = os.path.join(root, allow_list)
    entries = []
    if not os.path.exists(path):
        return entries
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            entry = line.split("#", 1)[0].strip()
            if entry:
                entries.append((number, entry))
    return entries


def write_allow_list(root, allow_list, constants):
    """Writes the allow-list anew: its leading comment, then the constants one a line."""
    path = os.path.join(root, allow_list)
    head = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if not line.startswith("#"):
                    break
                head.append(line)
    with open(path, "w", encoding="utf-8") as f:
        f.writelines(head)
        f.writelines(c + "\n" for c in constants)


def arguments_and_write(argv):
    """The arguments of a check without its option --write, and whether it was given."""
    arguments = [a for a in argv if a != "--write"]
    return arguments, len(arguments) != len(argv)


def judge(root, rows, places, allow_list, verb, write=False):
    """Prints the problems of the rows against the allow-list and returns the exit code.
    places: constant -> where a row was found (named or reached, as verb says), or None.
    With write, the allow-list is written anew with the rows not found instead."""
    problems = []
    for line, constant, road, _ in rows:
        if road not in KEY_ROADS and road not in TEXT_ROADS:
            problems.append((TABLE, line, f"{constant}: road {road} is neither a key road nor a text road"))
    missing = [row[1] for row in rows if not places.get(row[1])]
    if write:
        write_allow_list(root, allow_list, missing)
    by_constant = {row[1]: row for row in rows}
    listed = {}
    for number, entry in read_allow_list(root, allow_list):
        if entry in listed:
            problems.append((allow_list, number, f"{entry} is listed twice"))
            continue
        listed[entry] = number
        if entry not in by_constant:
            problems.append((allow_list, number, f"{entry} is no row of the message table"))
    for line, constant, _, _ in rows:
        place = places.get(constant)
        if place and constant in listed:
            problems.append((allow_list, listed[constant], f"{constant} is {verb} by a test ({place}): "
                             "take it off the list"))
        elif not place and constant not in listed:
            problems.append((TABLE, line, f"{constant} is {verb} by no test"))
    problems.sort()
    for path, line, message in problems:
        print(f"{path}:{line}: {message}")
    found = len(rows) - len(missing)
    summary = f"{len(rows)} rows, {found} {verb} by tests, {len(listed)} listed as un{verb}"
    if problems:
        print(f"{summary}; {len(problems)} problems")
        return 1
    print(summary)
    return 0
