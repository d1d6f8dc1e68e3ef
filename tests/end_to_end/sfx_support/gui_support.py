"""Driving the Windows stub's dialogs under Xvfb with xdotool.

Every run gets its own X server; the Wine prefix is a GUI prefix of its own
(the one of the other tests plus "-gui"), whose Wine server is stopped after
each run, since Wine's desktop process keeps the display it was started
with.  Windows are told apart by caption and size; controls are reached by
converting dialog units to pixels from the window's own geometry, and
clicked with the mouse (a click also gives the dialog the keyboard focus,
which typing needs).
"""

import os
import re
import shutil
import subprocess
import tempfile
import time

import sfx_support as s

# Dialog sizes in dialog units (width, height), from the stub's templates.
CONFIRMATION = ("Self-Extracting archive", 287, 41)
DESTINATION = ("Self-Extracting archive", 287, 55)
PROGRESS = ("Self-Extracting archive", 287, 50)
PASSWORD = ("Self-extracting archive", 307, 58)
LICENCE = ("Self-Extracting archive", 307, 200)
FINISH = ("Self-Extracting archive", 307, 41)
FAILURE_CAPTION = "Self-extracting archive"
BROWSER_CAPTION = "Browse for Folder"

# The X server's screen.
SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768

# How far a message box's text stands from its left edge: its error icon
# is left of that.
MESSAGE_TEXT_LEFT = 48

# Wine's frame around a dialog: border width and the caption's height.
FRAME = 3
CAPTION = 19


def centre(x, y, width, height):
    return x + width / 2.0, y + height / 2.0


class Window:
    def __init__(self, wid, name, x, y, width, height):
        self.id, self.name, self.x, self.y, self.width, self.height = wid, name, x, y, width, height

    def scale(self, units_wide):
        return (self.width - 2 * FRAME) / float(units_wide)

    def point(self, template, ux, uy):
        """The screen position of a point given in the template's dialog units."""
        _, units_wide, units_high = template
        scale = self.scale(units_wide)
        caption = self.height - 2 * FRAME - units_high * scale
        return int(self.x + FRAME + ux * scale), int(self.y + FRAME + caption + uy * scale)

    def matches(self, template):
        name, units_wide, units_high = template
        if self.name != name:
            return False
        scale = self.scale(units_wide)
        return abs(self.height - (2 * FRAME + CAPTION + units_high * scale)) <= 6

    def __repr__(self):
        return "Window(%s %r %dx%d+%d+%d)" % (self.id, self.name, self.width, self.height, self.x, self.y)


class Desktop:
    """An X server with a Wine prefix ready for GUI runs."""

    def __init__(self, tools):
        for program in ("Xvfb", "xdotool", "import", "wineserver"):
            if shutil.which(program) is None:
                raise s.Skip(program + " is not installed")
        self.tools = tools
        self.prefix = s.wine_prefix() + "-gui"
        self.shots = 0
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT),
                                        "-nolisten", "tcp"], pass_fds=(write,), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        assert number, "Xvfb did not start"
        self.env = tools.environment(os.environ)
        self.env.update(DISPLAY=":" + number, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self._prepare_prefix()

    def _prepare_prefix(self):
        marker = os.path.join(self.prefix, ".gui-ready")
        if os.path.exists(marker):
            return
        # Without a window manager Wine waits about 2 s on every window
        # that closes; unmanaged windows close at once.
        subprocess.run([self.tools.emulator, "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                        "/d", "N", "/f"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300, check=True)
        self.stop_wine()
        open(marker, "w").close()

    def stop_wine(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def close(self):
        self.stop_wine()
        self.server.terminate()
        self.server.wait(timeout=30)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ------------------------------------------------------------ programs

    def start(self, program, args=(), cwd=None, trace=None, trace_file=None):
        """Starts a Windows program on this display.  With trace (a Wine
        debug channel such as "+file") the channel's lines come on the
        process's stderr, a pipe, or into the file trace_file (a pipe that
        Wine's background processes inherit, when this program starts them,
        ends only with them)."""
        command = [self.tools.emulator, self.tools.host_path(program)] + list(args)
        env = dict(self.env, WINEDEBUG=trace) if trace else self.env
        if not trace:
            stderr = subprocess.DEVNULL
        elif trace_file:
            stderr = open(trace_file, "wb")
        else:
            stderr = subprocess.PIPE
        try:
            return subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=stderr)
        finally:
            if trace_file:
                stderr.close()

    def xdotool(self, *args, timeout=30):
        result = subprocess.run(["xdotool"] + list(args), env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        return result.stdout.decode(errors="replace")

    def windows(self):
        found = []
        for wid in self.xdotool("search", "--onlyvisible", "--name", ".").split():
            name = self.xdotool("getwindowname", wid).rstrip("\n")
            geometry = dict(re.findall(r"(\w+)=(\d+)", self.xdotool("getwindowgeometry", "--shell", wid)))
            if "WIDTH" in geometry:
                found.append(Window(wid, name, int(geometry["X"]), int(geometry["Y"]),
                                    int(geometry["WIDTH"]), int(geometry["HEIGHT"])))
        return found

    def wait_for(self, test, what, process=None, timeout=60):
        """The first visible window that test accepts."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for window in self.windows():
                if test(window):
                    time.sleep(0.3)  # let it finish painting
                    return window
            if process is not None and process.poll() is not None:
                raise AssertionError("the program ended (exit code %d) before %s appeared"
                                     % (process.returncode, what))
            time.sleep(0.1)
        raise AssertionError("%s did not appear; windows: %s" % (what, self.windows()))

    def wait_dialog(self, template, process=None, timeout=60):
        return self.wait_for(lambda w: w.matches(template), template[0] + " %dx%d" % template[1:], process,
                             timeout)

    def click(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")
        time.sleep(0.2)

    def click_control(self, window, template, rect):
        """Clicks the middle of a control given as (x, y, width, height) in dialog units."""
        ux, uy = centre(*rect)
        self.click(*window.point(template, ux, uy))

    def type_into(self, window, template, rect, text):
        """Replaces an edit control's text."""
        self.click_control(window, template, rect)
        self.xdotool("key", "End", "shift+Home", "BackSpace")
        if text:
            self.xdotool("type", "--delay", "10", text)
        time.sleep(0.2)

    def append_into(self, window, template, rect, text):
        """Types text at the end of an edit control's text."""
        self.click_control(window, template, rect)
        self.xdotool("key", "End")
        self.xdotool("type", "--delay", "10", "--", text)
        time.sleep(0.2)

    def key(self, *keys):
        self.xdotool("key", *keys)
        time.sleep(0.2)

    def wait_exit(self, process, timeout=120):
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            raise AssertionError("the program did not end; windows: %s" % self.windows())

    # -------------------------------------------------------- screenshots

    def screenshot(self, path, window=None, margin=0):
        args = ["import", "-window", "root"]
        if window is not None:
            args += ["-crop", "%dx%d+%d+%d" % (window.width + 2 * margin, window.height + 2 * margin,
                                              max(window.x - margin, 0), max(window.y - margin, 0)), "+repage"]
        subprocess.run(args + [path], env=self.env, check=True, timeout=60)
        return path

    def read_text(self, window, left=0):
        """The text in a window, read by OCR from a screenshot scaled up,
        without the window's left pixels (a message box's icon, which OCR
        reads as letters); None when tesseract is not installed."""
        if shutil.which("tesseract") is None:
            return None
        folder = tempfile.mkdtemp(prefix="sfx-ocr-")
        try:
            shot = self.screenshot(os.path.join(folder, "shot.png"), window)
            large = os.path.join(folder, "large.png")
            subprocess.run(["convert", shot, "-crop", "%dx%d+%d+0" % (window.width - left, window.height, left),
                            "+repage", "-scale", "400%", "-colorspace", "Gray", large], check=True, timeout=60)
            result = subprocess.run(["tesseract", large, "-", "--psm", "6"], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, timeout=120)
            return result.stdout.decode(errors="replace")
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def normalised(text):
    """Text compared by its letters and digits only: OCR spaces words freely
    and reads punctuation such as "::" poorly."""
    return re.sub(r"[^A-Za-z0-9]+", "", text)


# Controls of the templates, (x, y, width, height) in dialog units.
OK_CONFIRMATION = (90, 20, 50, 14)
CANCEL_CONFIRMATION = (145, 20, 50, 14)
OK_DESTINATION = (230, 35, 50, 14)
CANCEL_DESTINATION = (175, 35, 50, 14)
FOLDER_EDIT = (5, 15, 220, 12)
BROWSE = (230, 15, 50, 14)
OK_PASSWORD = (250, 35, 50, 14)
CANCEL_PASSWORD = (190, 35, 50, 14)
PASSWORD_EDIT = (5, 15, 295, 12)
CANCEL_PROGRESS = (230, 30, 50, 14)
ACCEPT_LICENCE = (195, 180, 50, 14)
DECLINE_LICENCE = (250, 180, 50, 14)
