#!/usr/bin/python3
"""Checks the table of the attributes an XML model document's elements take against the
attributes the readers read, element by element.

The XML road warns of every attribute of a document that the table
(EqnKitStatic/src/builder/XmlAttributes.cpp, the rows of `rows()`) does not give its
element at its place. An attribute a reader reads that no row of its element holds would be
warned of although it is read; a row's attribute that no reader reads of that element would
let a document's mistake pass without a word. The readers are the sources under
EqnKitStatic/src but for the table's. A reader names what it reads:

- `attrib(node, Place::P, "Element", "name")`, with the places joined by `|` where one
  reader reads the element at several (`Place::Equations | Place::Measurements`), the
  element `nullptr` for the model element;
- `attrib(root, "name")`, an attribute of the model element (Place::Root);
- `helper("name", ...)`, a function of the file whose first parameter is
  `const char* attribName` and which reads it as `attrib(node, Place::P, "Element",
  attribName)`: every such function of one file reads one element.

Any other read of an attribute (a call of `attrib` whose place, element or attribute is not
written out, `getBoolAttrib`, `getAttribValue` or `findAttrib` with a name) is a problem:
the check could not tell which row it reads. Comments are passed over.

Usage: checkXmlAttributes.py ROOT. Prints each problem as `file:line: message` and exits
with 1 when there is one.
"""

import os
import re
import sys

from sourceTree import tree_files

TABLE = os.path.join("EqnKitStatic", "src", "builder", "XmlAttributes.cpp")
READERS = os.path.join("EqnKitStatic", "src")
EXTENSIONS = (".cpp", ".h", ".inl")

LITERAL = r'"((?:[^"\\\n]|\\.)*)"'
ROOT = ("Root", None)
# A call of attrib not made on an object (a member attrib of another class is no reader of
# a document) and not its declaration.
ATTRIB_CALL = re.compile(r"(?<![\w.>])(?<!\*\s)(?<!\*)\battrib\(")
NODE_CALL = re.compile(r'\b(?:getBoolAttrib|getAttribValue|findAttrib)\(\s*"(\w+)"')
NAME_PARAMETER = re.compile(r"\b(\w+)\(\s*const\s+char\s*\*\s*attribName\b")
PLACES = re.compile(r"^Place::(\w+)(?:\s*\|\s*Place::(\w+))*$")


def without_comments(text):
    """The text with its comments blanked, line feeds kept; literals stay."""
    out = []
    i = 0
    while i < len(text):
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = len(text) if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = len(text) if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text[i] == '"':
            m = re.compile(LITERAL).match(text, i)
            j = m.end() if m else i + 1
            out.append(text[i:j])
            i = j
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def call_arguments(text, start):
    """The arguments of the call whose opening bracket stands at start, split at the commas
    outside brackets and literals; None when the call does not close."""
    depth = 0
    args = [""]
    i = start
    while i < len(text):
        c = text[i]
        if c == '"':
            m = re.compile(LITERAL).match(text, i)
            j = m.end() if m else i + 1
            args[-1] += text[i:j]
            i = j
            continue
        if c in "([{":
            depth += 1
            if depth > 1:
                args[-1] += c
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                return [a.strip() for a in args]
            args[-1] += c
        elif c == "," and depth == 1:
            args.append("")
        else:
            args[-1] += c
        i += 1
    return None


def describe(place, element):
    return f"{element or 'the model element'} at {place}"


def table_attributes(root):
    """{(place, element): {attribute: line}} of the table's rows; the root's element is None."""
    path = os.path.join(root, TABLE)
    with open(path, encoding="utf-8") as f:
        text = without_comments(f.read())
    start = text.find("s_rows")
    end = text.find("};", start)
    rows = {}
    for row in re.finditer(r"\{(Place::\w+\s*,.*?Place::\w+)\s*\}", text[start:end], re.DOTALL):
        fields = [f.strip() for f in re.split(r",(?=(?:[^\"]*\"[^\"]*\")*[^\"]*$)", row.group(1))]
        if len(fields) != 5:
            continue
        place = fields[0][len("Place::"):]
        element = None if fields[1] == "nullptr" else fields[1].strip('"')
        line = line_of(text, start + row.start())
        for word in "".join(re.findall(LITERAL, fields[3])).split():
            rows.setdefault((place, element), {}).setdefault(word, line)
    return rows


def keyed(args):
    """[(place, element)] and the attribute (a name, or None for attribName) of a call's
    arguments; None when they do not name them."""
    if len(args) == 2:
        m = re.fullmatch(LITERAL, args[1])
        return ([ROOT], m.group(1)) if m else None
    if len(args) != 4 or not PLACES.match(args[1]):
        return None
    places = re.findall(r"Place::(\w+)", args[1])
    if args[2] == "nullptr":
        element = None
    else:
        m = re.fullmatch(LITERAL, args[2])
        if not m:
            return None
        element = m.group(1)
    m = re.fullmatch(LITERAL, args[3])
    if m:
        attribute = m.group(1)
    elif args[3] == "attribName":
        attribute = None
    else:
        return None
    return [(p, element) for p in places], attribute


def read_attributes(root):
    """{(place, element): {attribute: (file, line)}} of the first place each attribute of
    each element is read, and the problems of reads that name no row."""
    reads = {}
    problems = []

    def add(keys, attribute, where, line):
        for key in keys:
            reads.setdefault(key, {}).setdefault(attribute, (where, line))

    for path in tree_files(os.path.join(root, READERS), lambda name: name.endswith(EXTENSIONS)):
        where = os.path.relpath(path, root)
        if where == TABLE:
            continue
        with open(path, encoding="utf-8") as f:
            text = without_comments(f.read())
        helpers = set(NAME_PARAMETER.findall(text))
        helper_elements = set()
        for m in ATTRIB_CALL.finditer(text):
            line = line_of(text, m.start())
            args = call_arguments(text, m.end() - 1)
            found = keyed(args) if args is not None else None
            if found is None:
                problems.append(f"{where}:{line}: an attribute is read without naming its place, element and name")
                continue
            keys, attribute = found
            if attribute is None:
                helper_elements.add(tuple(keys))
            else:
                add(keys, attribute, where, line)
        for m in NODE_CALL.finditer(text):
            problems.append(f"{where}:{line_of(text, m.start())}: attribute {m.group(1)} is read without naming "
                            "its place and element")
        if not helpers:
            continue
        if len(helper_elements) != 1:
            problems.append(f"{where}:1: the functions that take an attribName read "
                            f"{len(helper_elements)} elements, not one")
            continue
        keys = list(next(iter(helper_elements)))
        call = re.compile(r"\b(?:" + "|".join(sorted(helpers)) + r')\(\s*"(\w+)"')
        for m in call.finditer(text):
            add(keys, m.group(1), where, line_of(text, m.start()))
    return reads, problems


def main(root):
    table = table_attributes(root)
    reads, problems = read_attributes(root)
    unread = sorted((path, line, attribute, key) for key, attributes in reads.items()
                    for attribute, (path, line) in attributes.items() if attribute not in table.get(key, {}))
    for path, line, attribute, key in unread:
        problems.append(f"{path}:{line}: attribute {attribute} of {describe(*key)} is read, "
                        "but no row of the table takes it")
    untaken = sorted((line, attribute, key) for key, attributes in table.items()
                     for attribute, line in attributes.items() if attribute not in reads.get(key, {}))
    for line, attribute, key in untaken:
        problems.append(f"{TABLE}:{line}: attribute {attribute} of {describe(*key)} is taken, "
                        "but nothing reads it")
    for p in problems:
        print(p)
    n_table = sum(len(a) for a in table.values())
    n_read = sum(len(a) for a in reads.values())
    print(f"{n_table} attributes of elements in the table, {n_read} read; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
