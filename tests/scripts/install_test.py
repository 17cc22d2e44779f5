#!/usr/bin/env python3
"""`cmake --install`, then the uninstall, as real processes in a temporary home and prefix: what the
install puts there works (the desktop entry's command, the tool on PATH, the quick action in the
bundle); a person installing from a build configured elsewhere gets it in their own ~/.local;
the uninstall stops the clipboard helper of the bundle it removes (and no other), and takes away
exactly what the install put there and the folders it made, leaving the person's settings and
log where they are and saying so.

Usage: install_test.py BUILD_DIR CMAKE SOURCE_DIR
"""

import os
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from file_tree import tree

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



def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def running(pid):
    """Whether pid is a live process (a zombie is not)."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def processes_running(program):
    """The live processes of this user running program."""
    program = os.path.realpath(program)
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                exe = os.readlink(f"/proc/{entry}/exe")
            except OSError:
                continue
            if exe.removesuffix(" (deleted)") == program and running(entry):
                found.append(int(entry))
    return found


def eventually(condition, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class InstallAndUninstall(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="corvale-install-")
        self.prefix = os.path.join(self.tmp, "my prefix $HOME")
        self.home = os.path.join(self.tmp, "home")
        self.data = os.path.join(self.home, ".local/share")
        # A person's home has these already.
        for folder in (self.data, os.path.join(self.home, ".config"), os.path.join(self.tmp, "run")):
            os.makedirs(folder)
        os.chmod(os.path.join(self.tmp, "run"), 0o700)
        self.manifest = os.path.join(BUILD, "install_manifest.txt")
        # A developer's own install keeps its manifest.
        self.saved = self.manifest + ".saved-by-test"
        if os.path.exists(self.manifest):
            shutil.move(self.manifest, self.saved)
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=os.path.join(self.tmp, "run"))
        self.env.pop("DISPLAY", None)
        self.children = []

    def tearDown(self):
        for child in self.children:
            if child.poll() is None:
                child.kill()
            child.wait()
        if os.path.exists(self.saved):
            shutil.move(self.saved, self.manifest)
        elif os.path.exists(self.manifest):
            os.remove(self.manifest)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_ok(self, argv, env=None, timeout=120):
        run = subprocess.run(argv, capture_output=True, text=True, env=env or self.env, timeout=timeout)
        self.assertEqual(run.returncode, 0, f"{argv}: {run.stdout}{run.stderr}")
        return run

    def install(self, prefix=None):
        self.run_ok([CMAKE, "--install", BUILD] + (["--prefix", prefix] if prefix else []))

    def uninstall(self, prefix, env=None, timeout=120):
        return self.run_ok(["bash", os.path.join(prefix, "lib/lumeno/uninstall.sh")], env=env, timeout=timeout)

    def bundle(self, prefix):
        return os.path.join(prefix, "lib/lumeno/Lumeno.app/Contents")

    def start(self, argv, env=None, **kwargs):
        child = subprocess.Popen(argv, env=env or self.env, **kwargs)
        self.children.append(child)
        return child

    def starts(self, argv):
        """Starts the application as the menu would, without a display, and waits (bounded) until
        it has launched from its installed place; then ends it."""
        env = dict(self.env, QT_QPA_PLATFORM="offscreen", CORVALE_PLATFORM="recording",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/corvale-no-bus")
        env.pop("WAYLAND_DISPLAY", None)
        app = self.start(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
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
                windows = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                                      env=env).stdout
                # 0x1a00007 "Lumeno": ("Lumeno" "Lumeno")  800x800+0+0  +240+112
                for line in windows.splitlines():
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

    def test_what_the_install_puts_there_works_and_the_uninstall_takes_exactly_that(self):
        users = {"bin/mytool": "#!/bin/sh\n", "share/applications/other.desktop": "[Desktop Entry]\n",
                 "lib/lumeno/notes.txt": "mine\n"}
        for relative, text in users.items():
            write(self.prefix, relative, text)
        before = tree(self.prefix)

        self.install(self.prefix)
        bundle = self.bundle(self.prefix)
        entry = os.path.join(self.prefix, "share/applications", BUNDLE_ID + ".desktop")
        for relative in ["Info.plist", "MacOS/Lumeno", "MacOS/corvale-clipboard", "Resources/AppIcon.png",
                         "Resources/en.lproj/macos-use.gif", "Resources/de.lproj/macos-use.gif",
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

        # The quick action turned on for this user with the installed tool goes with the uninstall,
        # the file manager's folders it made and the list of what was turned on with it.
        script = os.path.join(self.data, "nautilus/scripts/Copy Images")
        self.run_ok([os.path.join(self.prefix, "bin/corvale-quick-actions"), "on", "nautilus"])
        self.assertTrue(os.access(script, os.X_OK))

        # The build's own road: its uninstall target runs the installed script.
        said = self.run_ok([CMAKE, "-DMANIFEST=" + self.manifest, "-P",
                            os.path.join(SOURCE, "cmake/Uninstall.cmake")]).stdout
        self.assertEqual(tree(self.prefix), before)
        self.assertFalse(os.path.exists(self.manifest))
        # What stays in the home is the person's own: Lumeno's settings and log, named on the way.
        container = os.path.join(".local/share/Containers", BUNDLE_ID)
        self.assertEqual({path for path in tree(self.home) if not path.startswith(container + "/")},
                         {".local", ".local/share", ".config", ".local/share/Containers", container})
        self.assertTrue(os.path.exists(os.path.join(self.home, container, "Data/logs/app.log")))
        self.assertIn(os.path.join(self.home, container), said)

    def test_a_person_installs_into_their_own_home_and_removes_it_again(self):
        # No prefix given: the installing person's ~/.local, whoever configured the build.
        before = tree(self.home)
        self.install()
        self.install()  # again, over the first: still removed whole below
        local = os.path.join(self.home, ".local")
        self.assertTrue(os.access(os.path.join(self.bundle(local), "MacOS/Lumeno"), os.X_OK))
        self.assertTrue(os.path.exists(os.path.join(local, "bin/corvale-pasteboard")))
        # What a run of Lumeno leaves: its settings and its log.
        container = os.path.join(self.data, "Containers", BUNDLE_ID)
        write(container, "Data/logs/app.log", "a line\r\n")
        write(container, "Data/Library/Preferences/" + BUNDLE_ID + ".plist", "<plist/>")
        before |= {os.path.relpath(path, self.home) for path in
                   [os.path.join(self.data, "Containers")] + [os.path.join(container, p) for p in tree(container)] +
                   [container]}

        said = self.uninstall(local).stdout
        self.assertEqual(tree(self.home), before)
        self.assertIn("Removed Lumeno from " + local, said)
        self.assertIn(container, said)
        self.assertIn("rm -r", said)
        self.assertNotIn("corvale-pasteboard until", said)  # nothing was copied in this home

    def test_the_uninstall_stops_this_installs_clipboard_helper_and_no_other(self):
        self.install(self.prefix)
        helper = os.path.join(self.bundle(self.prefix), "MacOS/corvale-clipboard")
        # Another install's helper, by its name alone the same.
        other = os.path.join(self.tmp, "other/corvale-clipboard")
        os.makedirs(os.path.dirname(other))
        shutil.copy("/bin/sleep", other)
        self.start([other, "300"])

        # A desktop, and the installed quick action putting an image on its clipboard.
        ready_read, ready_write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(ready_write), "-nolisten", "tcp", "-screen", "0", "640x480x24"],
                   pass_fds=[ready_write], stderr=subprocess.DEVNULL)
        os.close(ready_write)
        with os.fdopen(ready_read) as f:
            display = ":" + f.readline().strip()
        env = dict(self.env, DISPLAY=display)
        image = os.path.join(SOURCE, "samples/gradient.png")
        self.run_ok([os.path.join(self.bundle(self.prefix), "PlugIns/Rivelle.appex/Contents/MacOS/Rivelle"), image],
                    env=env)
        self.assertTrue(eventually(lambda: processes_running(helper)), "no helper holds the clipboard")
        pids = processes_running(helper)
        targets = self.run_ok(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], env=env).stdout
        self.assertIn("image/png", targets)

        said = self.uninstall(self.prefix, env=env).stdout
        self.assertIn("Stopping Lumeno's clipboard helper", said)
        self.assertIn(os.path.join(self.tmp, "run/corvale-pasteboard") + " until you log out", said)
        self.assertFalse([pid for pid in pids if running(pid)])
        self.assertEqual(processes_running(other), [self.children[0].pid])
        # Nobody holds the clipboard now, as after a logout.
        run = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], env=env,
                             capture_output=True, text=True, timeout=30)
        self.assertNotIn("image/png", run.stdout)
        self.assertFalse(os.path.exists(self.prefix))

    def test_a_helper_that_does_not_end_when_asked_is_stopped_after_a_bound(self):
        self.install(self.prefix)
        helper = os.path.join(self.bundle(self.prefix), "MacOS/corvale-clipboard")
        shutil.copy("/bin/bash", helper)
        stubborn = self.start([helper, "-c", "trap '' TERM; while :; do sleep 0.1; done"])
        self.assertTrue(eventually(lambda: processes_running(helper)))

        started = time.monotonic()
        said = self.uninstall(self.prefix, timeout=60).stdout
        self.assertGreaterEqual(time.monotonic() - started, 4.5)
        self.assertIn("did not end within 5 seconds", said)
        self.assertTrue(eventually(lambda: stubborn.poll() is not None, 10))
        self.assertEqual(stubborn.returncode, -signal.SIGKILL)


class BuildFolderOfAnotherAccount(unittest.TestCase):
    @unittest.skipUnless(os.geteuid() == 0, "making a folder of another account needs root")
    def test_the_build_refuses_it_and_says_how_to_go_on(self):
        tmp = tempfile.mkdtemp(prefix="corvale-build-")
        self.addCleanup(shutil.rmtree, tmp, True)
        folder = os.path.join(tmp, "build")
        os.makedirs(folder)
        os.chown(folder, 65534, 65534)
        run = subprocess.run(["bash", os.path.join(SOURCE, "scripts/build.sh")], capture_output=True, text=True,
                             env=dict(os.environ, BUILD_DIR=folder), timeout=60)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("not to you", run.stderr)
        self.assertIn("rm -rf " + folder, run.stderr)
        self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
