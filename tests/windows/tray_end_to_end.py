#!/usr/bin/env python3
"""Pelmora.exe, the tray monitor built for Windows, run by Wine on an X server with an XEmbed tray.

Wine's own notification area (its explorer) docks the icon in trayer, so this drives the program as a
user would: the icon, its hint, the menu by mouse, a recovery, the disabled state in the real registry,
a second start, and the end. A fresh Wine prefix of its own; nothing of the user's is touched.

Usage: tray_end_to_end.py PELMORA_EXE   (exit 77 when the desktop tools are not installed)
With PELMORA_SCREENSHOT_DIR set, pictures of the docked icon and the open menu are left there.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SKIP = 77
TOOLS = ("Xvfb", "trayer", "xdotool", "xwininfo", "import", "wine", "wineboot", "wineserver")
FREE_MB = 32


def wait_for(check, timeout, step=0.2):
    """The first true answer of check() within timeout seconds, else None."""
    end = time.monotonic() + timeout
    while True:
        answer = check()
        if answer:
            return answer
        if time.monotonic() > end:
            return None
        time.sleep(step)


def windows_path(path):
    """A host path as a Windows program under Wine names it (Z: is the host's root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Window:
    def __init__(self, wid, name, wm_class, x, y, width, height, depth, parent):
        self.id, self.name, self.wm_class = wid, name, wm_class
        self.x, self.y, self.width, self.height = x, y, width, height
        self.depth, self.parent = depth, parent

    def __repr__(self):
        return f"{self.id} {self.name!r} {self.wm_class!r} {self.width}x{self.height}+{self.x}+{self.y}"


class Desktop:
    """Xvfb, trayer and a Wine prefix of their own; ended with everything they started."""

    def __init__(self, root):
        self.root = root
        self.processes = []
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display,
            "WINEPREFIX": os.path.join(root, "wine-prefix"),
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })
        self.env.pop("WAYLAND_DISPLAY", None)
        try:
            self.boot()
        except BaseException:
            self.close()
            raise

    def boot(self):
        self.trayer = self.start(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                  "--height", "22", "--SetDockType", "false", "--transparent", "false",
                                  "--tint", "0x303030"], "trayer.log")
        os.makedirs(self.env["WINEPREFIX"])
        subprocess.run(["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, check=True, timeout=180)

    def start(self, argv, log, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        with open(os.path.join(self.root, log), "ab") as out:
            p = subprocess.Popen(argv, env=env, stdout=out, stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL)
        self.processes.append(p)
        return p

    def run(self, argv, timeout=60):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout,
                              stdin=subprocess.DEVNULL)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        for p in self.processes + [self.xvfb]:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()

    def tree(self):
        """Every window under the root, in xwininfo's order, with its parent."""
        out = self.run(["xwininfo", "-root", "-tree"]).stdout
        windows, stack = [], []
        line_re = re.compile(r'^(\s*)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \((.*)\)\s+'
                             r'(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)')
        for line in out.splitlines():
            m = line_re.match(line)
            if not m:
                continue
            indent = len(m.group(1))
            while stack and stack[-1][0] >= indent:
                stack.pop()
            classes = re.findall(r'"([^"]*)"', m.group(4))
            w = Window(m.group(2), m.group(3) or "", classes[-1] if classes else "",
                       int(m.group(7)), int(m.group(8)), int(m.group(5)), int(m.group(6)),
                       len(stack) + 1, stack[-1][1] if stack else None)
            windows.append(w)
            stack.append((indent, w))
        return windows

    def viewable(self, window):
        out = self.run(["xwininfo", "-id", window.id]).stdout
        return "IsViewable" in out

    def pixels(self, x, y, width, height):
        """The screen's pixels in the rectangle, as rows of (r, g, b)."""
        ppm = subprocess.run(["import", "-silent", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "-depth", "8",
                              "+repage", "ppm:-"], env=self.env, capture_output=True, timeout=30).stdout
        # P6 header: magic, width, height, maximum, each followed by white space; then the samples.
        parts = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        w, h = int(parts.group(1)), int(parts.group(2))
        data = ppm[parts.end():]
        return [[tuple(data[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]

    def screenshot(self, path, crop=None):
        argv = ["import", "-silent", "-window", "root"]
        if crop:
            argv += ["-crop", "{}x{}+{}+{}".format(*crop), "+repage"]
        subprocess.run(argv + [path], env=self.env, timeout=30)

    def mouse(self, x, y, button=None, clicks=1):
        argv = ["xdotool", "mousemove", str(x), str(y)]
        if button:
            argv += ["click", "--repeat", str(clicks), "--delay", "80", str(button)]
        self.run(argv)


class TrayMonitorUnderWine(unittest.TestCase):
    exe = None

    # One desktop and Wine prefix for the class: booting a prefix takes Wine a quarter of a minute.
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="pelmora-wine-")
        try:
            cls.desktop = Desktop(cls.root)
        except BaseException:
            shutil.rmtree(cls.root, True)
            raise
        cls.trace = os.path.join(cls.root, "trace.log")
        # The memory figures the program sees: a 4 GB machine with FREE_MB free and 1 GB available, so
        # that the hint is known and a recovery stays small (a menu's recovery adds the free memory to
        # its amount, and Wine admits commits up to the whole memory).
        cls.proc = os.path.join(cls.root, "proc")
        os.makedirs(cls.proc)
        with open(os.path.join(cls.proc, "meminfo"), "w") as f:
            f.write(f"MemTotal:  4194304 kB\nMemFree:  {FREE_MB * 1024} kB\nMemAvailable:  1048576 kB\n"
                    "SwapTotal:  0 kB\nSwapFree:  0 kB\n")
        cls.shots = os.environ.get("PELMORA_SCREENSHOT_DIR")

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()
        shutil.rmtree(cls.root, True)

    # What the program wrote to its relay trace so far.
    def trace_text(self):
        try:
            with open(self.trace, encoding="latin-1") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_for_trace(self, pattern, timeout=30):
        return wait_for(lambda: re.search(pattern, self.trace_text()), timeout)

    def reg(self, *args):
        return self.desktop.run(["wine", "reg"] + list(args))

    def start_pelmora(self, log="pelmora.log"):
        return self.desktop.start(["wine", self.exe], log, {"PELMORA_TRACE": windows_path(self.trace),
                                                            "PELMORA_PROC": windows_path(self.proc)})

    # The icon: Wine's notification-area window that trayer has taken in, shown.
    def tray_icon(self):
        tree = self.desktop.tree()
        panels = [w for w in tree if w.wm_class == "trayer" and w.name == "panel"]
        for w in tree:
            if w.wm_class == "explorer.exe" and w.width > 4 and w.height > 4:
                p = w.parent
                while p is not None and p not in panels:
                    p = p.parent
                if p is not None and self.desktop.viewable(w):
                    return w
        return None

    # The open popup menu: a shown top-level window of the program tall enough for its 13 items.
    def open_menu(self):
        for w in self.desktop.tree():
            if w.wm_class.lower() == "pelmora.exe" and w.depth == 1 and w.height >= 100 and self.desktop.viewable(w):
                return w
        return None

    def item_bands(self, menu):
        """The rows of the menu's items that take the mouse, top to bottom (separators do not).

        The pointer walks down the menu; each item it rests on is drawn highlighted, a band of one colour
        across the menu's background that the column at the menu's left shows.
        """
        column = menu.x + 4
        bands = []
        for y in range(menu.y + 2, menu.y + menu.height - 2, 6):
            self.desktop.mouse(menu.x + menu.width // 2, y)
            time.sleep(0.08)
            rows = [r[0] for r in self.desktop.pixels(column, menu.y, 1, menu.height)]
            background = max(set(rows), key=rows.count)
            run_start = None
            for i, colour in enumerate(rows + [background]):
                if colour != background and run_start is None:
                    run_start = i
                elif run_start is not None and (colour == background or colour != rows[run_start]):
                    if i - run_start >= 8 and run_start <= y - menu.y <= i:
                        band = (menu.y + run_start, menu.y + i)
                        if band not in bands:
                            bands.append(band)
                    run_start = None if colour == background else i
        return bands

    def click_menu_item(self, icon, index, name):
        cx, cy = icon.x + icon.width // 2, icon.y + icon.height // 2
        self.desktop.mouse(cx, cy, 3)
        menu = wait_for(self.open_menu, 20)
        self.assertIsNotNone(menu, "the menu did not open on a right click")
        # The menu is laid out the same each time it opens: its rows are found once.
        if getattr(self, "bands", None) is None or self.bands[0] != (menu.width, menu.height):
            type(self).bands = ((menu.width, menu.height), [(t - menu.y, b - menu.y) for t, b in self.item_bands(menu)])
        bands = [(menu.y + t, menu.y + b) for t, b in self.bands[1]]
        self.assertEqual(len(bands), 10, f"the menu shows {len(bands)} items, not 10: {bands}")
        top, bottom = bands[index]
        self.desktop.mouse(menu.x + menu.width // 2, (top + bottom) // 2)
        time.sleep(0.2)
        self.desktop.mouse(menu.x + menu.width // 2, (top + bottom) // 2, 1)
        self.assertIsNotNone(wait_for(lambda: not self.open_menu(), 20), f"the menu stayed open after {name}")
        return menu

    def icon_pixels(self, icon):
        return self.desktop.pixels(icon.x, icon.y, icon.width, icon.height)

    def test_icon_hint_menu_recovery_disable_second_start_and_close(self):
        # The menus' amounts, 32, 16 and 8 MB (a float is stored as the 8 bytes of a double): "Free up 32
        # MB" commits 32 MB more than is free, 64 MB. No recovery of the program's own: nothing periodic,
        # and memory is never low.
        for name, double in (("Menu1", "0000000000004040"), ("Menu2", "0000000000003040"),
                             ("Menu3", "0000000000002040"), ("FreeValue1", "0000000000000000")):
            self.assertEqual(self.reg("add", r"HKCU\Software\Pelmora", "/v", name, "/t", "REG_BINARY", "/d",
                                      double, "/f").returncode, 0)
        self.assertEqual(self.reg("add", r"HKCU\Software\Pelmora", "/v", "Minimum Free RAM", "/t", "REG_DWORD",
                                  "/d", "16", "/f").returncode, 0)
        hklm_before = self.reg("query", r"HKLM\Software\Microsoft\Windows\CurrentVersion", "/s").stdout

        started = time.monotonic()
        pelmora = self.start_pelmora()
        icon = wait_for(self.tray_icon, 60)
        self.assertIsNotNone(icon, "no icon in the tray; trace:\n" + self.trace_text()[-3000:])
        print(f"icon docked {time.monotonic() - started:.1f} s after the start", file=sys.stderr)
        self.assertTrue(self.wait_for_trace(f'szTip="Pelmora \\({FREE_MB} MB\\)"'), self.trace_text()[-3000:])

        # Drawn: more than the tray's one colour where the icon is. The tray may still be placing the
        # icon when it is first seen, so its place is looked up again each time.
        def drawn():
            w = self.tray_icon()
            pixels = self.icon_pixels(w) if w else None
            return (w, pixels) if pixels and len({c for row in pixels for c in row}) > 1 else None
        found = wait_for(drawn, 30)
        self.assertIsNotNone(found, "the icon is not drawn")
        icon, plain = found
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
            self.desktop.mouse(icon.x + icon.width // 2, icon.y + icon.height // 2)
            time.sleep(2)
            self.desktop.screenshot(os.path.join(self.shots, "wine-tray-tip.png"),
                                    (300, 60, icon.x + icon.width - 250, 0))

        # The described machine stays the user's: its keys are kept per user, the live HKLM is left be.
        self.assertEqual(self.reg("query", r"HKCU\Software\Pelmora\Machine", "/s").returncode, 0)
        self.assertEqual(self.reg("query", r"HKLM\Software\Microsoft\Windows\CurrentVersion", "/s").stdout,
                         hklm_before)

        # A second start finds the first one's form and ends at once, leaving one icon.
        second = self.start_pelmora("second.log")
        self.assertEqual(second.wait(60), 0)
        self.assertIsNone(pelmora.poll(), "the first copy ended")

        # "Free up 32 MB", the fifth item taking the mouse: a block of 64 MB committed, written, released.
        self.click_menu_item(icon, 4, "Free up 32 MB")
        self.assertTrue(self.wait_for_trace(r"VirtualAlloc\(NULL, 67108864, 0x1000, 0x204\) = 0x[0-9a-f]+"),
                        self.trace_text()[-3000:])
        self.assertTrue(self.wait_for_trace(r"VirtualFree\(0x[0-9a-f]+, 0, 0x8000\) = 1"), self.trace_text()[-3000:])

        # "Disable Pelmora", the eighth: the crossed chip, and the state in the real registry.
        menu = self.click_menu_item(icon, 7, "Disable Pelmora")
        self.assertTrue(self.wait_for_trace(r'LoadIconA\(NULL, "IconDisabled"\)'), self.trace_text()[-3000:])
        stored = self.reg("query", r"HKCU\Software\Pelmora", "/v", "Pelmora_Stat").stdout
        self.assertRegex(stored, r"Pelmora_Stat\s+REG_DWORD\s+0x0\b")
        self.assertIsNotNone(wait_for(lambda: self.icon_pixels(icon) != plain, 30),
                             "the icon's picture did not change")
        if self.shots:
            self.desktop.mouse(icon.x + icon.width // 2, icon.y + icon.height // 2, 3)
            shown = wait_for(self.open_menu, 20)
            if shown:
                time.sleep(0.5)
                self.desktop.screenshot(os.path.join(self.shots, "wine-tray-menu.png"),
                                        (shown.width + 40, icon.y + icon.height + shown.height + 8,
                                         shown.x - 8, 0))
                self.desktop.run(["xdotool", "key", "Escape"])
                self.desktop.mouse(10, 700, 1)
                wait_for(lambda: not self.open_menu(), 10)

        # "Open Pelmora", the ninth: there is no Manager.exe beside Pelmora.exe yet, and a Manager that cannot
        # be started is not reported: the start is tried, and the monitor goes on.
        self.click_menu_item(icon, 8, "Open Pelmora")
        self.assertTrue(self.wait_for_trace(r'WinExec\(".*\\\\Manager\.exe", 1\) = '), self.trace_text()[-3000:])
        time.sleep(1)
        self.assertIsNone(pelmora.poll(), "the monitor ended")
        self.assertEqual([w for w in self.desktop.tree() if w.wm_class.lower() == "pelmora.exe" and w.depth == 1
                          and w.height > 40 and self.desktop.viewable(w)], [], "a window opened")

        # "Close Pelmora", the last: the program ends and its icon leaves the tray.
        self.click_menu_item(icon, 9, "Close Pelmora")
        self.assertEqual(pelmora.wait(30), 0)
        self.assertIsNotNone(wait_for(lambda: self.tray_icon() is None, 20), "the icon is still in the tray")

    def test_help_and_version_print_and_end(self):
        version = self.desktop.run(["wine", self.exe, "--version"])
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout, r"^Pelmora \(Pelmora\) \d+\.\d+\.\d+\r?\n$")
        helped = self.desktop.run(["wine", self.exe, "--help"])
        self.assertEqual(helped.returncode, 0)
        self.assertIn("PELMORA_PREFIX", helped.stdout)
        wrong = self.desktop.run(["wine", self.exe, "--frobnicate"])
        self.assertEqual(wrong.returncode, 2)


if __name__ == "__main__":
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print("skipped: not installed: " + " ".join(missing), file=sys.stderr)
        sys.exit(SKIP)
    TrayMonitorUnderWine.exe = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
