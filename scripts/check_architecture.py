#!/usr/bin/env python3
"""Checks two rules of the code base's shape that a compiler never sees.

  check_architecture.py includes [--root DIR]
      No `#include "..."` runs from a lower layer to a higher one, nor into another folder's
      detail/ (docs/ARCHITECTURE.md).

  check_architecture.py headless [--allow-through SONAME]... [--allow PATTERN]... PROGRAM...
      None of the programs loads a Qt, GTK, X11 or xcb library (but those matching an --allow
      pattern): the dynamic section of each program and of every library it needs is read, the
      libraries found the way the dynamic loader finds them.

  check_architecture.py lazy --library PATTERN... PROGRAM...
      None of the programs loads a library matching a pattern when it starts: those are
      opened on first use, so a start does not pay for them.

Both print one line per fault and exit with 1 when there is any.
"""

import argparse
import fnmatch
import mmap
import os
import re
import struct
import sys
import sysconfig
from collections import deque

# ---------------------------------------------------------------------------------------------
# Layers

# Low to high; folders on one line are siblings. A file belongs to the longest folder that
# holds it, so System/AppKit/Qt sits above System/AppKit.
LAYERS = [
    ["System/Base"],
    ["System/Dispatch"],
    ["System/Foundation"],
    ["System/Graphics", "System/Combine"],
    ["System/AppKit", "System/Extension", "System/Services", "System/UI", "System/Updater"],
    ["System/AppKit/Qt", "System/UI/Qt"],
    ["CorvaleKit/foundation"],
    ["CorvaleKit/platform"],
    ["CorvaleKit/interface"],
    ["Lumeno", "Rivelle"],
    # Nothing we ship may reach into these.
    ["tests", "bench"],
]

# Folders whose includes are checked; the other layered folders are only ever included.
CHECKED_ROOTS = ["System", "CorvaleKit", "Rivelle", "Lumeno"]

# Folders a file may include from, beyond the layer rule: the quick action takes no kit call
# on its road, and the two programs never call each other.
ONLY_FROM = {
    "Rivelle": ["System", "Rivelle"],
    "Lumeno": ["System", "CorvaleKit", "Lumeno"],
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}


def folder_of(path):
    """The layered folder holding a root-relative path, or None."""
    best = None
    for folder in LEVEL:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def under(path, roots):
    return any(path == r or path.startswith(r + "/") for r in roots)


def resolve_include(root, including, name):
    """The root-relative path an include names, or None for a header outside the tree."""
    top = name.split("/", 1)[0]
    if any(top == folder.split("/", 1)[0] for folder in LEVEL):
        return os.path.normpath(name)
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return None


def source_files(root):
    for top in CHECKED_ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def check_includes(root):
    """Faults as text lines, in file order."""
    faults = []
    for path in sorted(source_files(root)):
        source = folder_of(path)
        if source is None:
            faults.append(f"{path}: its folder has no layer; add it to LAYERS in "
                          f"scripts/check_architecture.py and to docs/ARCHITECTURE.md")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target_path = resolve_include(root, path, match.group(1))
                target = folder_of(target_path) if target_path else None
                if target is None:
                    continue
                allowed = ONLY_FROM.get(source.split("/", 1)[0])
                if "/detail/" in f"/{target_path}" and target != source:
                    faults.append(f"{path}:{number}: includes {target_path}, "
                                  f"an internal header of {target}")
                elif LEVEL[target] > LEVEL[source]:
                    faults.append(f"{path}:{number}: includes {target_path}, "
                                  f"a layer above {source}")
                elif allowed is not None and not under(target_path, allowed):
                    faults.append(f"{path}:{number}: includes {target_path}; "
                                  f"{source} may include only {', '.join(allowed)}")
    return faults


# ---------------------------------------------------------------------------------------------
# Dynamic dependencies

FORBIDDEN = ["libQt*", "libgtk*", "libX11*", "libxcb*"]

PT_LOAD, PT_DYNAMIC = 1, 2
DT_NULL, DT_NEEDED, DT_STRTAB, DT_SONAME, DT_RPATH, DT_RUNPATH = 0, 1, 5, 14, 15, 29


class NotELF(Exception):
    pass


class ELFFile:
    """What the loader reads from one shared object or program: its kind and dynamic section."""

    def __init__(self, path):
        self.path = path
        self.needed, self.soname, self.rpath, self.runpath = [], None, [], []
        with open(path, "rb") as f:
            try:
                data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
            except ValueError:  # empty file
                raise NotELF(path)
        with data:
            self._read(data)

    def _read(self, data):
        if len(data) < 52 or data[:4] != b"\x7fELF" or data[4] not in (1, 2) or data[5] not in (1, 2):
            raise NotELF(self.path)
        wide = data[4] == 2
        order = "<" if data[5] == 1 else ">"
        self.kind = (data[4], data[5], struct.unpack_from(order + "H", data, 18)[0])
        if wide:
            phoff, = struct.unpack_from(order + "Q", data, 32)
            phentsize, phnum = struct.unpack_from(order + "HH", data, 54)
            header, dyn = order + "IIQQQQQQ", order + "qQ"
        else:
            phoff, = struct.unpack_from(order + "I", data, 28)
            phentsize, phnum = struct.unpack_from(order + "HH", data, 42)
            header, dyn = order + "IIIIIIII", order + "iI"
        loads, dynamic = [], None
        for i in range(phnum):
            fields = struct.unpack_from(header, data, phoff + i * phentsize)
            if wide:
                kind, _, offset, vaddr, _, filesz, _, _ = fields
            else:
                kind, offset, vaddr, _, filesz, _, _, _ = fields
            if kind == PT_LOAD:
                loads.append((vaddr, offset, filesz))
            elif kind == PT_DYNAMIC:
                dynamic = (offset, filesz)
        if dynamic is None:
            return  # a static program needs nothing
        entries, strtab = [], None
        step = struct.calcsize(dyn)
        for at in range(dynamic[0], dynamic[0] + dynamic[1] - step + 1, step):
            tag, value = struct.unpack_from(dyn, data, at)
            if tag == DT_NULL:
                break
            if tag == DT_STRTAB:
                strtab = value
            entries.append((tag, value))
        if strtab is None:
            raise NotELF(self.path)
        base = next((offset + strtab - vaddr for vaddr, offset, size in loads
                     if vaddr <= strtab < vaddr + size), None)
        if base is None:
            raise NotELF(self.path)

        def text(at):
            end = data.find(b"\0", base + at)
            return data[base + at:end].decode("utf-8", "replace")

        for tag, value in entries:
            if tag == DT_NEEDED:
                self.needed.append(text(value))
            elif tag == DT_SONAME:
                self.soname = text(value)
            elif tag == DT_RPATH:
                self.rpath = [p for p in text(value).split(":") if p]
            elif tag == DT_RUNPATH:
                self.runpath = [p for p in text(value).split(":") if p]


def read_ld_cache(path="/etc/ld.so.cache"):
    """Library name -> paths, in the cache's order (glibc's "new" format, alone or after the old)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return {}
    magic = b"glibc-ld.so.cache1.1"
    start = data.find(magic)
    if start < 0:
        return {}
    count, = struct.unpack_from("<I", data, start + 20)
    cache = {}
    for i in range(count):
        _, key, value, _, _ = struct.unpack_from("<iIIIQ", data, start + 48 + 24 * i)
        name = data[start + key:data.index(b"\0", start + key)].decode()
        target = data[start + value:data.index(b"\0", start + value)].decode()
        cache.setdefault(name, []).append(target)
    return cache


def default_dirs():
    triplet = sysconfig.get_config_var("MULTIARCH")
    dirs = [f"/lib/{triplet}", f"/usr/lib/{triplet}"] if triplet else []
    return dirs + ["/lib64", "/usr/lib64", "/lib", "/usr/lib"]


class Loaded:
    def __init__(self, elf, name, loader):
        self.elf, self.name, self.loader = elf, name, loader
        self.deps = []  # Loaded objects, in DT_NEEDED order


class Loader:
    """Finds a program's libraries in the order and by the rules of glibc's dynamic loader."""

    def __init__(self, library_path=None, cache=None, system_dirs=None):
        if library_path is None:
            library_path = os.environ.get("LD_LIBRARY_PATH", "")
        self.library_path = [p for p in re.split("[:;]", library_path) if p]
        self.cache = read_ld_cache() if cache is None else cache
        self.system_dirs = default_dirs() if system_dirs is None else system_dirs

    @staticmethod
    def _expand(entry, obj):
        origin = os.path.dirname(os.path.realpath(obj.elf.path))
        return entry.replace("${ORIGIN}", origin).replace("$ORIGIN", origin)

    def _candidate(self, path, kind):
        if not os.path.isfile(path):
            return None
        try:
            elf = ELFFile(path)
        except (NotELF, OSError, struct.error):
            return None
        return elf if elf.kind == kind else None  # the loader skips another machine's library

    def _find(self, name, obj):
        kind = obj.elf.kind
        if "/" in name:
            return self._candidate(name, kind)
        dirs = []
        if not obj.elf.runpath:
            # DT_RPATH of the object, then of whoever loaded it, up to the program.
            chain = obj
            while chain is not None:
                dirs += [self._expand(d, chain) for d in chain.elf.rpath]
                chain = chain.loader
        dirs += self.library_path
        dirs += [self._expand(d, obj) for d in obj.elf.runpath]
        for folder in dirs:
            elf = self._candidate(os.path.join(folder, name), kind)
            if elf:
                return elf
        for path in self.cache.get(name, []):
            elf = self._candidate(path, kind)
            if elf:
                return elf
        for folder in self.system_dirs:
            elf = self._candidate(os.path.join(folder, name), kind)
            if elf:
                return elf
        return None

    def load(self, program):
        """The program's object, its dependency graph filled; and the names nobody provides."""
        root = Loaded(ELFFile(program), os.path.basename(program), None)
        by_name = {}
        missing = []
        queue = deque([root])
        while queue:  # breadth first, as the loader maps them
            obj = queue.popleft()
            for name in obj.elf.needed:
                dep = by_name.get(name)
                if dep is None:
                    elf = self._find(name, obj)
                    if elf is None:
                        missing.append(f"{name} (needed by {obj.name}) is not found")
                        continue
                    same = by_name.get(elf.soname) if elf.soname else None
                    real = os.path.realpath(elf.path)
                    same = same or next((o for o in by_name.values()
                                         if os.path.realpath(o.elf.path) == real), None)
                    dep = same or Loaded(elf, name, obj)
                    by_name[name] = dep
                    if elf.soname:
                        by_name.setdefault(elf.soname, dep)
                    if same is None:
                        queue.append(dep)
                obj.deps.append(dep)
        return root, missing


def check_headless(program, loader, allow_through=(), patterns=FORBIDDEN, what="a desktop library",
                   allowed=()):
    """Faults as text lines; and notes on forbidden libraries that come only through an allowed
    carrier. Libraries matching `allowed` are not held against the program."""
    root, faults = loader.load(program)
    label = os.path.basename(program)

    def forbidden(obj):
        return (any(fnmatch.fnmatchcase(obj.name, p) for p in patterns) and
                not any(fnmatch.fnmatchcase(obj.name, p) for p in allowed))

    def walk(through_carriers):
        parent = {id(root): None}
        objects = {id(root): root}
        queue = deque([root])
        while queue:
            obj = queue.popleft()
            if not through_carriers and obj is not root and obj.name in allow_through:
                continue
            for dep in obj.deps:
                if id(dep) not in parent:
                    parent[id(dep)] = obj
                    objects[id(dep)] = dep
                    queue.append(dep)

        def chain(obj):
            names = []
            while obj is not None:
                names.append(obj.name)
                obj = parent[id(obj)]
            return " -> ".join(reversed(names))

        return {id(o): chain(o) for o in objects.values() if o is not root and forbidden(o)}

    strict = walk(False)
    faults = [f"{label} loads {what}: {text}" for text in strict.values()] + \
        [f"{label}: {text}" for text in faults]
    notes = [f"{label}: allowed, comes only through a carrier: {text}"
             for key, text in walk(True).items() if key not in strict]
    return faults, notes


# ---------------------------------------------------------------------------------------------


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    includes = commands.add_parser("includes", help="includes run from higher layers to lower")
    includes.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    headless = commands.add_parser("headless", help="programs load no Qt, GTK, X11 or xcb library")
    headless.add_argument("--allow-through", action="append", default=[], metavar="SONAME",
                          help="libraries that come only through this one are not held against "
                               "the program")
    headless.add_argument("--allow", action="append", default=[], metavar="PATTERN",
                          help="libraries matching this the program may load itself (a program "
                               "that speaks X11 through libxcb alone)")
    headless.add_argument("programs", nargs="+")
    lazy = commands.add_parser("lazy", help="programs load none of these libraries at start")
    lazy.add_argument("--library", action="append", required=True, metavar="PATTERN")
    lazy.add_argument("programs", nargs="+")
    args = parser.parse_args(argv)

    if args.command == "includes":
        faults = check_includes(os.path.abspath(args.root))
        for fault in faults:
            print(fault)
        if not faults:
            print("every include runs to the same layer or a lower one")
    else:
        loader = Loader()
        faults = []
        lazy = args.command == "lazy"
        for program in args.programs:
            if lazy:
                found, notes = check_headless(program, loader, patterns=args.library,
                                              what="at start a library it opens on first use")
            else:
                found, notes = check_headless(program, loader, args.allow_through, allowed=args.allow)
            faults += found
            for line in found + notes:
                print(line)
            if not found:
                print(f"{os.path.basename(program)} loads " +
                      ("none of " + ", ".join(args.library) + " at start" if lazy else "no desktop library"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
