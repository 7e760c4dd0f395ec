"""A private X desktop for driving the real program from outside, as a person would.

Each Desktop is its own Xvfb server (on a display number the server picks), a window
manager, and the accessibility bus of the D-Bus session this process runs in (acceptance.py
starts itself in a session of its own). The program runs as a separate process; the suite clicks and
types with xdotool and reads what the window shows through AT-SPI, and colours from
screenshots.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import warnings

# pyatspi's own calls into libatspi are deprecated there; that is not ours to fix.
warnings.filterwarnings("ignore", category=DeprecationWarning)
import pyatspi  # noqa: E402

DEFAULT_TIMEOUT = 20.0


class Timeout(AssertionError):
    pass


def wait_for(what, probe, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Polls probe() until it returns something truthy; fails naming what was awaited."""
    start = time.monotonic()
    deadline = start + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                if time.monotonic() - start > 3:
                    print(f"slow: {time.monotonic() - start:.1f} s for {what}", file=sys.stderr)
                return value
        except Exception as e:  # the tree changes under us while the program works
            last_error = e
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Timeout(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


def _stop(process, grace=3.0):
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


class Desktop:
    """Xvfb with a window manager; use as a context manager so that both always end."""

    WIDTH, HEIGHT = 1280, 1024

    def __init__(self):
        self.xvfb = None
        self.wm = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.WIDTH}x{self.HEIGHT}x24", "-dpi", "96", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        try:
            with os.fdopen(read_end) as f:
                number = f.readline().strip()
            if not number:
                raise RuntimeError("Xvfb did not start")
            self.display = ":" + number
            wait_for("the window manager", lambda: self._wm_running(), timeout=15)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        _stop(self.wm)
        _stop(self.xvfb)

    def env(self, **extra):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, **extra)
        return env

    def _wm_running(self):
        # (Re)started until it holds the screen: a fresh server may lag behind its number.
        if self.wm is None or self.wm.poll() is not None:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
            return False
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                             capture_output=True, text=True).stdout
        return "window id" in out

    # xdotool and friends -------------------------------------------------------------------

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True,
                              check=check, timeout=30).stdout

    def click(self, x, y, button=1):
        self.run("xdotool", "mousemove", str(int(x)), str(int(y)),
                 "click", str(button))

    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "30", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "40", text)

    def drag(self, x0, y0, x1, y1, steps=20):
        self.run("xdotool", "mousemove", str(int(x0)), str(int(y0)), "mousedown", "1")
        for i in range(1, steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            self.run("xdotool", "mousemove", str(int(x)), str(int(y)))
            time.sleep(0.02)
        self.run("xdotool", "mouseup", "1")

    def windows_of(self, pid, name=None):
        args = ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid)]
        if name is not None:
            args += ["--name", name]
        out = self.run(*args, check=False)
        return [int(w) for w in out.split()]

    def active_window(self):
        out = self.run("xdotool", "getactivewindow", check=False).strip()
        return int(out) if out.isdigit() else None

    def geometry(self, window):
        """(x, y, width, height) of a window's client area on the screen."""
        out = self.run("xwininfo", "-id", str(window))
        get = lambda k: int(re.search(rf"{k}:\s+(-?\d+)", out).group(1))
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"),
                get("Width"), get("Height"))

    def property(self, window, name):
        return self.run("xprop", "-id", str(window), name)

    def close_window(self, window):
        """As the close box does: the window manager asks the program to close it."""
        self.run("wmctrl", "-i", "-c", hex(window))

    def screenshot(self, x, y, w, h):
        """The pixels of a screen rectangle as rows of (r, g, b)."""
        raw = subprocess.run(
            ["import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8",
             "rgb:-"], env=self.env(), capture_output=True, check=True, timeout=30).stdout
        return [[tuple(raw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)]
                for r in range(h)]


class Program:
    """The built program started in a folder, found in the accessibility tree."""

    def __init__(self, desktop, executable, folder, locale="cs_CZ.UTF-8", args=(), cwd=None,
                 home=None, log="program.log"):
        """Runs executable with args in cwd (default: folder), logging into folder; HOME is
        home (default: a folder "home" in folder), so that the user's own settings and
        documents are never touched."""
        self.desktop = desktop
        self.executable = executable
        self.folder = folder
        self.locale = locale
        self.args = list(args)
        self.cwd = cwd or folder
        self.home = home or os.path.join(folder, "home")
        self.log_name = log
        self.process = None
        self.app = None

    def __enter__(self):
        # Ask for the accessibility bus first, so that the registry is up when the program
        # registers itself.
        pyatspi.Registry.getDesktop(0)
        os.makedirs(self.home, exist_ok=True)
        self.log = open(os.path.join(self.folder, self.log_name), "w")
        env = self.desktop.env(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                               QT_ACCESSIBILITY="1", LC_ALL=self.locale, LANG=self.locale,
                               HOME=self.home)
        for xdg in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"):
            env.pop(xdg, None)
        self.process = subprocess.Popen(
            [self.executable] + self.args, cwd=self.cwd, stdout=self.log,
            stderr=subprocess.STDOUT, env=env, start_new_session=True)
        try:
            self.app = wait_for("the program in the accessibility tree", self._find_app)
        except BaseException:
            self.__exit__(None, None, None)
            with open(os.path.join(self.folder, self.log_name)) as f:
                sys.stderr.write("--- program output ---\n" + f.read())
            raise
        return self

    def __exit__(self, *exc):
        _stop(self.process)
        self.log.close()

    def alive(self):
        return self.process.poll() is None

    def _find_app(self):
        if not self.alive():
            raise AssertionError(f"the program ended with status {self.process.returncode}")
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    # Looking up what the program shows ------------------------------------------------------

    def windows(self):
        return [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]

    def _shown(self, title, dialogs):
        for w in self.windows():
            if (w is not None and w.name.startswith(title) and _showing(w)
                    and (dialogs is None or _is_dialog(w) == dialogs)):
                yield w

    def window(self, title, dialogs=None, timeout=DEFAULT_TIMEOUT):
        """The shown top-level window whose title starts with title; dialogs True or False
        keeps to message boxes or to the others."""
        return wait_for(f"the window {title!r}",
                        lambda: next(self._shown(title, dialogs), None), timeout)

    def no_window(self, title, dialogs=None, timeout=DEFAULT_TIMEOUT):
        wait_for(f"the window {title!r} to close",
                 lambda: next(self._shown(title, dialogs), None) is None, timeout)


def _is_dialog(acc):
    return acc.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)


def _showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def find(root, name=None, role=None, where=None, timeout=DEFAULT_TIMEOUT, showing=True):
    """The first showing descendant with the accessible name and role given."""
    def match(acc):
        return ((name is None or acc.name == name)
                and (role is None or acc.getRole() == role)
                and (not showing or _showing(acc))
                and (where is None or where(acc)))
    what = f"{role if role else 'an object'}" + (f" named {name!r}" if name is not None else "")
    return wait_for(what, lambda: pyatspi.findDescendant(root, match, True),
                    timeout)


def find_all(root, role, name=None):
    return pyatspi.findAllDescendants(
        root, lambda a: a.getRole() == role and (name is None or a.name == name)
        and _showing(a))


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def centre(acc):
    x, y, w, h = extents(acc)
    return x + w // 2, y + h // 2


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def value_of(acc):
    return acc.queryValue().currentValue


def make_folder():
    return tempfile.mkdtemp(prefix="murvela-acceptance-")


def remove_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
