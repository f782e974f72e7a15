"""The files of a source tree that the structure checks read.

A folder holding a CMakeCache.txt is a build tree and is skipped with all below it, as are
hidden folders; folders and files come in sorted order, so that a check's report repeats.
"""

import os


def tree_files(root, keep):
    """The paths of the files below root whose name keep accepts."""
    for current, subfolders, files in os.walk(root):
        if "CMakeCache.txt" in files:
            subfolders[:] = []
            continue
        subfolders[:] = sorted(s for s in subfolders if not s.startswith("."))
        for name in sorted(files):
            if keep(name):
                yield os.path.join(current, name)
