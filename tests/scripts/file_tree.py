"""What the script tests compare: the files and folders below a folder."""

import os


def tree(root):
    """Every file and folder below root, relative to it."""
    found = set()
    for folder, dirs, names in os.walk(root):
        for name in dirs + names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found
