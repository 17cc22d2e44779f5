#!/usr/bin/env python3
"""scripts/demo.sh as a person runs it, on the build as it is: its summary says which files went in,
what the clipboard holds and how to paste it, whether the desktop's clipboard has it (another
application reads it back when it says so), and what a file that is no image does; a failed build
shows its last lines, not hundreds.

Usage: demo_test.py SOURCE_DIR BUILD_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, BUILD = sys.argv[1:3]
DEMO = os.path.join(SOURCE, "scripts/demo.sh")


class Demo(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="corvale-demo-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        run = os.path.join(self.tmp, "run")
        os.makedirs(run, mode=0o700)
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        self.env.update(HOME=self.tmp, XDG_RUNTIME_DIR=run, BUILD_DIR=BUILD, DEMO_NO_BUILD="1")
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def demo(self, env):
        return subprocess.run(["bash", DEMO], capture_output=True, text=True, env=env, timeout=120)

    def start_display(self):
        ready_read, ready_write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(ready_write), "-nolisten", "tcp"],
                                  pass_fds=[ready_write], stderr=subprocess.DEVNULL)
        os.close(ready_write)

        def stop():
            server.terminate()
            server.wait(timeout=30)
        self.addCleanup(stop)
        with os.fdopen(ready_read) as f:
            return ":" + f.readline().strip()

    # (label, whether a desktop session runs, what the summary must say about the clipboard)
    CASES = [
        ("no desktop", False, ["was not used: there is no desktop session here",
                               "corvale-pasteboard get public.png > image.png"]),
        ("an X desktop", True, ["The desktop's clipboard has it", "paste it with Ctrl+V"]),
    ]

    def test_the_summary_tells_what_another_application_pastes(self):
        images = ["samples/gradient.png", "samples/sunset.jpg", "samples/badge.gif", "samples/waves.webp"]
        for label, desktop, clipboard in self.CASES:
            with self.subTest(label):
                env = dict(self.env)
                if desktop:
                    env["DISPLAY"] = self.start_display()
                run = self.demo(env)
                said = run.stdout
                for line in images + ["samples/not-an-image.txt", "so the one read last stays there",
                                      "is no image and was left out",
                             "public.png", "cancelled the request (exit status 1, the user-cancelled error 3072)",
                             "The clipboard kept what it held."] + clipboard:
                    self.assertIn(line, said)
                self.assertNotIn("change count", said)
                self.assertEqual(run.returncode, 0, said + run.stderr)
                # The image it names is the one there: one of the selection, which the images' reading
                # order decides.
                held = re.search(r"^2\. The clipboard now holds (\S+?),", said, re.M)
                self.assertTrue(held, said)
                self.assertIn(held.group(1), images)
                if desktop:
                    # Another application pastes it: the file's own bytes, under its own type.
                    kind = {".png": "image/png", ".webp": "image/webp", ".jpg": "image/jpeg", ".gif": "image/gif"}[
                        os.path.splitext(held.group(1))[1]]
                    pasted = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", kind],
                                            capture_output=True, env=env, timeout=30).stdout
                    with open(os.path.join(SOURCE, held.group(1)), "rb") as f:
                        self.assertEqual(pasted, f.read())

    @unittest.skipUnless(os.geteuid() == 0, "making a folder of another account needs root")
    def test_a_failed_build_shows_its_last_lines_and_where_the_rest_is(self):
        foreign = os.path.join(self.tmp, "build")
        os.makedirs(foreign)
        os.chown(foreign, 65534, 65534)
        env = dict(self.env, BUILD_DIR=foreign)
        del env["DEMO_NO_BUILD"]
        run = subprocess.run(["bash", DEMO], capture_output=True, text=True, env=env, timeout=300)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("not to you", run.stdout)
        self.assertIn("The build failed", run.stderr)
        self.assertLess(len(run.stdout.splitlines()), 40)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
