#!/usr/bin/env python3
"""Nothing of the person's is touched: a test program run by hand in a fresh home leaves that home
as it was, and scripts/home-guard.sh (which the test command runs ctest under) fails a run that
changed the home or the guard home, and only such a run.

Usage: home_test.py SOURCE_DIR TEST_PROGRAM
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from file_tree import tree

SOURCE, TEST_PROGRAM = sys.argv[1:3]
GUARD = os.path.join(SOURCE, "scripts", "home-guard.sh")



class FreshHome(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="corvale-home-test-")
        self.home = os.path.join(self.tmp, "home")
        self.guard = os.path.join(self.tmp, "guard")
        self.temporary = os.path.join(self.tmp, "tmp")
        for folder in (self.home, self.guard, self.temporary):
            os.makedirs(folder)
        # The home as a person's login gives it: no XDG variables, the defaults below HOME.
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("XDG_") and k != "CORVALE_TEST_HOME"}
        self.env.update(HOME=self.home, TMPDIR=self.temporary)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)


class TestProgramsRunByHand(FreshHome):
    def test_a_test_program_leaves_the_home_and_the_temporary_folder_as_they_were(self):
        # Each of these tests puts its own home away; what the program writes when it exits
        # (the settings' last flush) must not land in the person's home instead.
        run = subprocess.run([TEST_PROGRAM, "--gtest_filter=PublishedTest.*"], env=self.env,
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(tree(self.home), set())
        self.assertEqual(tree(self.temporary), set())


class HomeGuard(FreshHome):
    # (label, shell command, expected status, a path the report must name or None)
    CASES = [
        ("touches nothing", "true", 0, None),
        ("fails, touching nothing", "exit 1", 1, None),
        ("reads the home only", 'ls -a "$HOME" >/dev/null', 0, None),
        ("a sandbox container", 'mkdir -p "$HOME/.local/share/Containers/com.example.app/Data"', 3,
         ".local/share/Containers/com.example.app"),
        ("a file in an existing container",
         'touch "$HOME/.local/share/Containers/existing/Data/settings.plist"', 3, "settings.plist"),
        ("a changed file in an existing container",
         'echo more >> "$HOME/.local/share/Containers/existing/Data/old.plist"', 3, "old.plist"),
        ("a removed file in an existing container",
         'rm "$HOME/.local/share/Containers/existing/Data/old.plist"', 3, "old.plist"),
        ("a new folder in the configuration folder", 'mkdir "$HOME/.config/QtProject"', 3,
         ".config/QtProject"),
        ("a new file in the home itself", 'touch "$HOME/.Xauthority"', 3, ".Xauthority"),
        ("a file manager's script", 'mkdir -p "$HOME/.local/share/nautilus/scripts" && '
         'touch "$HOME/.local/share/nautilus/scripts/Copy Images"', 3, "Copy Images"),
        ("the guard home", 'touch "$GUARD/.local/share/leak"', 3, "leak"),
        ("fails and writes", 'touch "$HOME/.local/share/oops"; exit 5', 5, "oops"),
    ]

    def test_cases(self):
        for label, command, status, named in self.CASES:
            with self.subTest(label):
                shutil.rmtree(self.home)
                shutil.rmtree(self.guard)
                os.makedirs(os.path.join(self.home, ".local/share/Containers/existing/Data"))
                os.makedirs(os.path.join(self.home, ".config"))
                os.makedirs(os.path.join(self.guard, ".local/share"))
                with open(os.path.join(self.home, ".local/share/Containers/existing/Data/old.plist"), "w") as f:
                    f.write("old\n")
                run = subprocess.run(["bash", GUARD, self.guard, "--", "sh", "-c", command],
                                     env=dict(self.env, GUARD=self.guard),
                                     capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                if named:
                    self.assertIn("changed what it must leave alone", run.stdout)
                    self.assertIn(named, run.stdout)
                else:
                    self.assertNotIn("must leave alone", run.stdout)

    def test_the_command_keeps_its_arguments_and_output(self):
        run = subprocess.run(["bash", GUARD, self.guard, "--", "printf", "%s|", "a b", "$HOME"],
                             env=self.env, capture_output=True, text=True, timeout=60)
        self.assertEqual((run.returncode, run.stdout), (0, "a b|$HOME|"))

    def test_a_relative_xdg_folder_counts_as_the_default_below_home(self):
        # Our programs ignore a relative XDG_DATA_HOME; so does the guard.
        run = subprocess.run(["bash", GUARD, self.guard, "--", "sh", "-c",
                              'mkdir -p "$HOME/.local/share/Containers/x"'],
                             env=dict(self.env, XDG_DATA_HOME="relative/data"),
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 3, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
