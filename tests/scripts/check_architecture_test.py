#!/usr/bin/env python3
"""Tests of scripts/check_architecture.py on small trees and on shared objects built for the test."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import check_architecture as check  # noqa: E402


def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class IncludeLayers(unittest.TestCase):
    # (label, including file, include line, the fault's tail or None when allowed)
    CASES = [
        ("down a layer", "System/Foundation/A.cpp", '#include "System/Base/Fatal.h"', None),
        ("same folder", "System/AppKit/A.cpp", '#include "System/AppKit/B.h"', None),
        ("siblings", "System/Graphics/A.cpp", '#include "System/Combine/B.h"', None),
        ("up a layer", "System/Foundation/A.cpp", '#include "System/AppKit/B.h"',
         "a layer above System/Foundation"),
        ("into the desktop backend", "System/AppKit/A.cpp", '#include "System/AppKit/Qt/B.h"',
         "a layer above System/AppKit"),
        ("desktop backend down", "System/AppKit/Qt/A.cpp", '#include "System/AppKit/B.h"', None),
        ("System into the kit", "System/Base/A.cpp", '#include "CorvaleKit/foundation/B.h"',
         "a layer above System/Base"),
        ("kit platform up", "CorvaleKit/platform/A.cpp", '#include "CorvaleKit/interface/B.h"',
         "a layer above CorvaleKit/platform"),
        ("kit interface down", "CorvaleKit/interface/A.cpp", '#include "CorvaleKit/platform/B.h"',
         None),
        ("Rivelle into System", "Rivelle/A.cpp", '#include "System/Extension/B.h"', None),
        ("Rivelle into the kit", "Rivelle/A.cpp", '#include "CorvaleKit/foundation/B.h"',
         "Rivelle may include only System, Rivelle"),
        ("Lumeno into the kit", "Lumeno/A.cpp", '#include "CorvaleKit/interface/B.h"', None),
        ("one program into another", "Lumeno/A.cpp", '#include "Rivelle/B.h"',
         "Lumeno may include only System, CorvaleKit, Lumeno"),
        ("shipped code into tests", "System/AppKit/A.cpp", '#include "tests/support/TempHome.h"',
         "a layer above System/AppKit"),
        ("internal header beside", "System/Graphics/A.cpp", '#include "detail/B.h"', None),
        ("internal header of a higher folder", "System/Foundation/A.cpp",
         '#include "../AppKit/detail/B.h"', "an internal header of System/AppKit"),
        ("own internal header", "System/Graphics/A.cpp", '#include "System/Graphics/detail/B.h"',
         None),
        ("another folder's internal header", "System/AppKit/A.cpp",
         '#include "System/Graphics/detail/B.h"', "an internal header of System/Graphics"),
        ("library header", "System/Base/A.cpp", '#include "zlib.h"', None),
        ("commented out", "System/Base/A.cpp", '// #include "System/AppKit/B.h"', None),
        ("with spaces", "System/Base/A.cpp", '  #  include "System/AppKit/B.h"',
         "a layer above System/Base"),
    ]

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="layers-")
        self.addCleanup(shutil.rmtree, self.root)

    def test_each_include_is_judged_by_the_layers(self):
        for label, source, line, fault in self.CASES:
            with self.subTest(label):
                shutil.rmtree(self.root)
                write(self.root, source, "#pragma once\n" + line + "\n")
                write(self.root, "System/Graphics/detail/B.h", "#pragma once\n")
                write(self.root, "System/AppKit/detail/B.h", "#pragma once\n")
                faults = check.check_includes(self.root)
                if fault is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertTrue(faults[0].startswith(f"{source}:2: includes "), faults[0])
                    self.assertTrue(faults[0].endswith(fault), faults[0])

    def test_a_folder_without_a_layer_is_named(self):
        write(self.root, "System/Unplaced/A.cpp", '#include "System/Base/Fatal.h"\n')
        faults = check.check_includes(self.root)
        self.assertEqual(len(faults), 1)
        self.assertIn("System/Unplaced/A.cpp: its folder has no layer", faults[0])

    def test_every_fault_of_a_file_is_listed(self):
        write(self.root, "System/Dispatch/A.cpp",
              '#include "System/Foundation/B.h"\n#include "System/Base/C.h"\n'
              '#include "Lumeno/D.h"\n')
        faults = check.check_includes(self.root)
        self.assertEqual([f.split(": ")[0] for f in faults],
                         ["System/Dispatch/A.cpp:1", "System/Dispatch/A.cpp:3"])


class HeadlessPrograms(unittest.TestCase):
    """Builds tiny shared objects (C compiler from $CC) and asks what the programs load."""

    @classmethod
    def setUpClass(cls):
        cls.cc = os.environ.get("CC") or shutil.which("cc")
        if not cls.cc:
            raise unittest.SkipTest("no C compiler")

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="headless-")
        self.addCleanup(shutil.rmtree, self.dir)

    def build(self, output, needs=(), search=(), runpath=True, shared=True, link_only=()):
        """Links `output` (below the test folder) needing `needs`, files of the folders `search`
        (also its run-time search path) and `link_only` (not searched at run time)."""
        path = os.path.join(self.dir, output)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        source = os.path.join(self.dir, "empty.c")
        with open(source, "w") as f:
            f.write("int unused;\n" if shared else "int main(void) { return 0; }\n")
        command = [self.cc, "-o", path, source, "-Wl,--no-as-needed",
                   "-Wl,--enable-new-dtags" if runpath else "-Wl,--disable-new-dtags"]
        if shared:
            command += ["-shared", "-fPIC", f"-Wl,-soname,{os.path.basename(output)}"]
        for folder in search:
            relative = os.path.relpath(os.path.join(self.dir, folder), os.path.dirname(path))
            command += [f"-Wl,-rpath,$ORIGIN/{relative}"]
        for folder in list(search) + list(link_only):
            command += [f"-L{os.path.join(self.dir, folder)}",
                        f"-Wl,-rpath-link,{os.path.join(self.dir, folder)}"]
        command += [f"-l:{name}" for name in needs]
        subprocess.run(command, check=True)
        return path

    def loader(self):
        return check.Loader(library_path="")

    def test_a_program_of_plain_libraries_passes(self):
        self.build("lib/libplain.so.1")
        self.build("lib/libmiddle.so.1", ["libplain.so.1"], ["lib"])
        program = self.build("bin/app", ["libmiddle.so.1"], ["lib"], shared=False)
        self.assertEqual(check.check_headless(program, self.loader()), ([], []))

    def test_desktop_libraries_are_found_at_any_depth(self):
        # (label, forbidden file, how deep it sits below the program)
        cases = [("Qt directly", "libQt6Fake.so.6", 0), ("GTK below one", "libgtk-fake.so.3", 1),
                 ("X11 below two", "libX11-fake.so.6", 2), ("xcb below two", "libxcb-fake.so.1", 2)]
        for label, forbidden, depth in cases:
            with self.subTest(label):
                shutil.rmtree(self.dir)
                self.build(f"lib/{forbidden}")
                needs = forbidden
                chain = [forbidden]
                for level in range(depth):
                    name = f"libstep{level}.so.1"
                    self.build(f"lib/{name}", [needs], ["lib"])
                    needs = name
                    chain.insert(0, name)
                program = self.build("bin/app", [needs], ["lib"], shared=False)
                faults, _ = check.check_headless(program, self.loader())
                self.assertEqual(faults, ["app loads a desktop library: " + " -> ".join(["app"] + chain)])

    def test_libraries_are_found_where_the_loader_looks(self):
        # The old DT_RPATH of a program also serves the libraries it loads; DT_RUNPATH does not.
        self.build("other/libQt6Fake.so.6")
        self.build("lib/libplain.so.1", ["libQt6Fake.so.6"], link_only=["other"])
        found = ["app loads a desktop library: app -> libplain.so.1 -> libQt6Fake.so.6"]
        cases = [("program's RPATH", False, found),
                 ("program's RUNPATH", True, ["app: libQt6Fake.so.6 (needed by libplain.so.1) is not found"])]
        for label, runpath, expected in cases:
            with self.subTest(label):
                program = self.build("bin/app", ["libplain.so.1"], ["lib", "other"], runpath=runpath,
                                     shared=False)
                self.assertEqual(check.check_headless(program, self.loader())[0], expected)
        # LD_LIBRARY_PATH serves every library.
        program = self.build("bin/app", ["libplain.so.1"], ["lib"], shared=False, link_only=["other"])
        loader = check.Loader(library_path=os.path.join(self.dir, "other"))
        self.assertEqual(check.check_headless(program, loader)[0], found)

    def test_a_library_nobody_provides_fails(self):
        self.build("lib/libgone.so.1")
        program = self.build("bin/app", ["libgone.so.1"], ["lib"], shared=False)
        os.remove(os.path.join(self.dir, "lib/libgone.so.1"))
        self.assertEqual(check.check_headless(program, self.loader())[0],
                         ["app: libgone.so.1 (needed by app) is not found"])

    def test_a_carrier_excuses_only_what_comes_through_it_alone(self):
        self.build("lib/libX11-fake.so.6")
        self.build("lib/libcarrier.so.2", ["libX11-fake.so.6"], ["lib"])
        through = "app -> libcarrier.so.2 -> libX11-fake.so.6"
        cases = [
            ("only through the carrier", ["libcarrier.so.2"], ["libcarrier.so.2"], [],
             [f"app: allowed, comes only through a carrier: {through}"]),
            ("carrier not named", ["libcarrier.so.2"], [],
             [f"app loads a desktop library: {through}"], []),
            ("also needed directly", ["libcarrier.so.2", "libX11-fake.so.6"], ["libcarrier.so.2"],
             ["app loads a desktop library: app -> libX11-fake.so.6"], []),
        ]
        for label, needs, carriers, faults, notes in cases:
            with self.subTest(label):
                program = self.build("bin/app", needs, ["lib"], shared=False)
                self.assertEqual(check.check_headless(program, self.loader(), carriers), (faults, notes))

    def test_an_allowed_library_is_not_held_against_the_program(self):
        self.build("lib/libxcb-fake.so.1")
        self.build("lib/libQt6Fake.so.6")
        cases = [("xcb alone", ["libxcb-fake.so.1"], []),
                 ("xcb and Qt", ["libxcb-fake.so.1", "libQt6Fake.so.6"],
                  ["app loads a desktop library: app -> libQt6Fake.so.6"])]
        for label, needs, faults in cases:
            with self.subTest(label):
                program = self.build("bin/app", needs, ["lib"], shared=False)
                found, _ = check.check_headless(program, self.loader(), allowed=["libxcb*"])
                self.assertEqual(found, faults)

    def test_libraries_opened_on_first_use_are_not_loaded_at_start(self):
        self.build("lib/libcurl-fake.so.4")
        self.build("lib/libnet.so.1", ["libcurl-fake.so.4"], ["lib"])
        cases = [("none of them", [], []),
                 ("directly", ["libcurl-fake.so.4"],
                  ["app loads at start a library it opens on first use: app -> libcurl-fake.so.4"]),
                 ("below another", ["libnet.so.1"],
                  ["app loads at start a library it opens on first use: app -> libnet.so.1 -> libcurl-fake.so.4"])]
        for label, needs, faults in cases:
            with self.subTest(label):
                program = self.build("bin/app", needs, ["lib"], shared=False)
                found, _ = check.check_headless(program, self.loader(), patterns=["libcurl*"],
                                                what="at start a library it opens on first use")
                self.assertEqual(found, faults)

    def test_what_is_not_elf_is_refused(self):
        path = os.path.join(self.dir, "script.so")
        with open(path, "w") as f:
            f.write("GROUP ( libc.so.6 )\n")
        with self.assertRaises(check.NotELF):
            check.ELFFile(path)


if __name__ == "__main__":
    unittest.main(verbosity=2)
