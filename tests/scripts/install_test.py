#!/usr/bin/env python3
"""`cmake --install` into a prefix with a blank and a "$" in its path, then the uninstall script:
what the install puts there works (the desktop entry's command, the tool on PATH, the quick
action in the bundle), and the uninstall takes away exactly that.

Usage: install_test.py BUILD_DIR CMAKE SOURCE_DIR
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BUILD, CMAKE, SOURCE = sys.argv[1:4]
BUNDLE_ID = "com.torvane.Lumeno"


def key_file_value(path, group, key):
    """A value as the desktop-entry rules read it: \\s \\n \\t \\r \\\\ resolved."""
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("["):
                current = line.strip("[]")
            elif current == group and line.startswith(key + "="):
                raw, out, i = line[len(key) + 1:], "", 0
                while i < len(raw):
                    if raw[i] == "\\" and i + 1 < len(raw):
                        out += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(raw[i + 1], raw[i:i + 2])
                        i += 2
                    else:
                        out += raw[i]
                        i += 1
                return out
    return None


def exec_argv(line):
    """An Exec value split by the desktop-entry rules: blanks separate arguments; in double
    quotes a backslash takes the " ` $ \\ after it literally."""
    argv, word, quoted, i, started = [], "", False, 0, False
    while i < len(line):
        c = line[i]
        if quoted and c == "\\" and i + 1 < len(line) and line[i + 1] in '"`$\\':
            word += line[i + 1]
            i += 2
            continue
        if c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if started:
                argv.append(word)
            word, started = "", False
        else:
            word += c
            started = True
        i += 1
    if started:
        argv.append(word)
    return argv


def files_below(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


class InstallAndUninstall(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="corvale-install-")
        self.prefix = os.path.join(self.tmp, "my prefix $HOME")
        self.manifest = os.path.join(BUILD, "install_manifest.txt")
        # A developer's own install keeps its manifest.
        self.saved = self.manifest + ".saved-by-test"
        if os.path.exists(self.manifest):
            shutil.move(self.manifest, self.saved)
        self.env = dict(os.environ, HOME=self.tmp, XDG_RUNTIME_DIR=self.tmp, XDG_DATA_HOME=os.path.join(self.tmp, "data"))

    def tearDown(self):
        if os.path.exists(self.saved):
            shutil.move(self.saved, self.manifest)
        elif os.path.exists(self.manifest):
            os.remove(self.manifest)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_ok(self, argv, env=None):
        run = subprocess.run(argv, capture_output=True, text=True, env=env or self.env, timeout=120)
        self.assertEqual(run.returncode, 0, f"{argv}: {run.stdout}{run.stderr}")
        return run

    def starts(self, argv):
        """Starts the application as the menu would, without a display, and waits (bounded) until
        it has launched from its installed place; then ends it."""
        env = dict(self.env, QT_QPA_PLATFORM="offscreen", CORVALE_PLATFORM="recording",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/corvale-no-bus")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        app = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
        seen = []
        try:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                ready, _, _ = select.select([app.stdout], [], [], 1)
                line = app.stdout.readline() if ready else ""
                if ready and not line:
                    break
                seen.append(line)
                if "sparkle init" in line:
                    return
            self.fail(f"{argv} did not launch: {''.join(seen)}")
        finally:
            app.terminate()
            try:
                app.wait(timeout=30)
            except subprocess.TimeoutExpired:
                app.kill()
                app.wait()

    def window_class(self, argv):
        """The class part of WM_CLASS of the window the program shows on a private X server."""
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                  pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        app = None
        try:
            with os.fdopen(read_end) as display_pipe:
                display = ":" + display_pipe.readline().strip()
            env = dict(self.env, DISPLAY=display, CORVALE_PLATFORM="recording",
                       DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/corvale-no-bus")
            env.pop("QT_QPA_PLATFORM", None)
            env.pop("WAYLAND_DISPLAY", None)
            app = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                                      env=env).stdout
                # 0x1a00007 "Lumeno": ("Lumeno" "Lumeno")  800x800+0+0  +240+112
                for line in tree.splitlines():
                    if '"Lumeno": (' in line:
                        return line.split('": (', 1)[1].split('"')[3]
                time.sleep(0.2)
            self.fail("no Lumeno window appeared")
        finally:
            if app:
                app.terminate()
                app.wait(timeout=30)
            server.terminate()
            server.wait(timeout=30)

    def test_install_then_uninstall(self):
        users = {"bin/mytool": "#!/bin/sh\n", "share/applications/other.desktop": "[Desktop Entry]\n",
                 "lib/lumeno/notes.txt": "mine\n"}
        for relative, text in users.items():
            os.makedirs(os.path.dirname(os.path.join(self.prefix, relative)), exist_ok=True)
            with open(os.path.join(self.prefix, relative), "w", encoding="utf-8") as f:
                f.write(text)

        self.run_ok([CMAKE, "--install", BUILD, "--prefix", self.prefix])
        bundle = os.path.join(self.prefix, "lib/lumeno/Lumeno.app/Contents")
        entry = os.path.join(self.prefix, "share/applications", BUNDLE_ID + ".desktop")
        for relative in ["Info.plist", "MacOS/Lumeno", "Resources/AppIcon.png", "Resources/en.lproj/macos-use.gif", "Resources/de.lproj/macos-use.gif",
                         "Resources/de.lproj/Localizable.strings", "PlugIns/Rivelle.appex/Contents/MacOS/Rivelle",
                         "PlugIns/Rivelle.appex/Contents/Info.plist"]:
            self.assertTrue(os.path.exists(os.path.join(bundle, relative)), relative)
        self.assertTrue(os.path.exists(os.path.join(self.prefix, "share/icons/hicolor/scalable/apps",
                                                    BUNDLE_ID + ".svg")))
        self.assertEqual(key_file_value(entry, "Desktop Entry", "Icon"), BUNDLE_ID)
        self.assertEqual(key_file_value(entry, "Desktop Entry", "Type"), "Application")

        # The menu starts what the entry names, blank and "$" in the path and all, and hands
        # over the files dropped on the launcher.
        argv = exec_argv(key_file_value(entry, "Desktop Entry", "Exec"))
        self.assertEqual(argv, [os.path.join(bundle, "MacOS/Lumeno"), "%U"])
        argv = argv[:-1]
        self.starts(argv)
        self.assertEqual(key_file_value(entry, "Desktop Entry", "Comment[de]"),
                         "Die Schnellaktion einrichten, die Bilder aus dem Dateimanager kopiert")
        self.assertTrue(key_file_value(entry, "Desktop Entry", "Comment"))
        # A dock matches the running window to this launcher by its class.
        if shutil.which("Xvfb") and shutil.which("xwininfo"):
            self.assertEqual(self.window_class(argv), key_file_value(entry, "Desktop Entry", "StartupWMClass"))
        # The tool is found on PATH; the quick action answers from its installed place.
        self.run_ok(["corvale-pasteboard", "list"],
                    env=dict(self.env, PATH=os.path.join(self.prefix, "bin") + ":/usr/bin:/bin"))
        self.assertIn("Usage:", self.run_ok([os.path.join(bundle, "PlugIns/Rivelle.appex/Contents/MacOS/Rivelle"),
                                             "--help"]).stdout)

        # The quick action turned on for this user with the installed tool goes with the uninstall.
        script = os.path.join(self.tmp, "data/nautilus/scripts/Copy Images")
        self.run_ok([os.path.join(self.prefix, "bin/corvale-quick-actions"), "on", "nautilus"])
        self.assertTrue(os.access(script, os.X_OK))

        self.run_ok([CMAKE, "-DMANIFEST=" + self.manifest, "-P", os.path.join(SOURCE, "cmake/Uninstall.cmake")])
        self.assertEqual(files_below(self.prefix), set(users))
        self.assertFalse(os.path.exists(script))
        self.assertFalse(os.path.exists(os.path.join(self.prefix, "lib/lumeno/Lumeno.app")))
        self.assertFalse(os.path.exists(self.manifest))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
