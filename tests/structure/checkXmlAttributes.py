#!/usr/bin/python3
"""Checks the table of the attributes an XML model document's elements take against the
attributes the readers read.

The XML road warns of every attribute of a document that the table
(EqnKitStatic/src/builder/XmlAttributes.cpp, the rows of `rows()`) does not give its
element. An attribute a reader reads that no row holds would be warned of although it is
read; a row's attribute that no reader reads would let a document's mistake pass without a
word. The readers are the sources under EqnKitStatic/src but for the table's; an attribute
is read by its name in a string literal given to `attrib(node, "name")`, to
`getBoolAttrib`, `getAttribValue` or `findAttrib`, or as the first argument of a function
whose first parameter is `const char* attribName`. Comments are passed over.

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
# attrib(node, "name"): the node may be a call of one level of brackets.
ATTRIB_CALL = re.compile(r'\battrib\((?:[^()]|\([^()]*\))*?,\s*"(\w+)"\s*\)')
NODE_CALL = re.compile(r'\b(?:getBoolAttrib|getAttribValue|findAttrib)\(\s*"(\w+)"')
NAME_PARAMETER = re.compile(r"\b(\w+)\(\s*const\s+char\s*\*\s*attribName\b")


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


def table_attributes(root):
    """{attribute: (line, element)} of every attribute of the table's rows."""
    path = os.path.join(root, TABLE)
    with open(path, encoding="utf-8") as f:
        text = without_comments(f.read())
    start = text.find("s_rows")
    end = text.find("};", start)
    attributes = {}
    for row in re.finditer(r"\{(Place::\w+\s*,.*?Place::\w+)\s*\}", text[start:end], re.DOTALL):
        fields = [f.strip() for f in re.split(r",(?=(?:[^\"]*\"[^\"]*\")*[^\"]*$)", row.group(1))]
        if len(fields) != 5:
            continue
        element = fields[1].strip('"') if fields[1] != "nullptr" else "the root"
        words = "".join(re.findall(LITERAL, fields[3])).split()
        for word in words:
            attributes.setdefault(word, (line_of(text, start + row.start()), element))
    return attributes


def read_attributes(root):
    """{attribute: (file, line)} of the first place each attribute is read."""
    reads = {}
    for path in tree_files(os.path.join(root, READERS), lambda name: name.endswith(EXTENSIONS)):
        where = os.path.relpath(path, root)
        if where == TABLE:
            continue
        with open(path, encoding="utf-8") as f:
            text = without_comments(f.read())
        readers = set(NAME_PARAMETER.findall(text))
        patterns = [ATTRIB_CALL, NODE_CALL]
        if readers:
            patterns.append(re.compile(r"\b(?:" + "|".join(sorted(readers)) + r')\(\s*"(\w+)"'))
        for pattern in patterns:
            for m in pattern.finditer(text):
                reads.setdefault(m.group(1), (where, line_of(text, m.start())))
    return reads


def main(root):
    table = table_attributes(root)
    reads = read_attributes(root)
    problems = []
    for attribute, (path, line) in sorted(reads.items(), key=lambda kv: kv[1]):
        if attribute not in table:
            problems.append(f"{path}:{line}: attribute {attribute} is read, but no row of the table takes it")
    for attribute, (line, element) in sorted(table.items(), key=lambda kv: kv[1]):
        if attribute not in reads:
            problems.append(f"{TABLE}:{line}: attribute {attribute} of {element} is taken, but nothing reads it")
    for p in problems:
        print(p)
    print(f"{len(table)} attributes in the table, {len(reads)} read; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
