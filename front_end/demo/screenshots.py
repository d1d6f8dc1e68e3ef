"""make screenshots: the dialogs, the folder browser, the licence and finish
windows and a failure message box, taken under Xvfb with Wine, as PNG
files in docs/.

Every shot shows a fixed state, so that a second run makes the same files:
the progress window is caught as the second of two entries starts, frozen
there, with a fixed destination on a Wine drive letter.  The Wine prefixes
and Wine's temporary folders live in the scratch folder and go with it."""

import fcntl
import os
import signal
import subprocess
import sys
import tempfile
import shutil
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "end_to_end", "sfx_support"))
import gui_support as g  # noqa: E402
import sfx_support as s  # noqa: E402

# The progress window's archive: two entries of zeros below a non-ASCII
# folder, 400 and 600 MiB, so that the bar stands at 40 of 100 while the
# second one starts, and moves on only 10 MiB later.
PROGRESS_FOLDER = "\u00dcn\u00efc\u00f8d\u00e9 Ordner"
PROGRESS_ENTRIES = (("Erste Datei.bin", 400), ("Zweite Datei.bin", 600))


# The packaged run's title and licence.
TITLE = "Sample Tools Setup"
LICENCE = "".join(["Sample Tools licence\n", "\n"] +
                  ["%d. You may use, copy and change the sample tools as you like.\n" % i for i in range(1, 31)])


class Arguments:
    def __init__(self, build):
        self.mksfx = os.path.join(ROOT, build, "windows", "bin", "mksfx.exe")
        self.stub = os.path.join(ROOT, build, "windows", "bin", "sfx-stub.exe")
        self.emulator = os.path.join(ROOT, "scripts", "wine-run")
        self.locales = os.path.join(ROOT, build, "windows", "locales")
        self.corpus = ""


def progress_zip(archive):
    with zipfile.ZipFile(archive, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for name, mebibytes in PROGRESS_ENTRIES:
            with z.open(PROGRESS_FOLDER + "/" + name, "w") as entry:
                for _ in range(mebibytes):
                    entry.write(bytes(1 << 20))
    return archive


def frozen_at_second_entry(process):
    """Stops the process at its first write to the second entry's file.
    The stub has then shown that entry's name and let the window paint it
    (at every 16 KiB, while the first 64 KiB filled the write buffer), and
    the bar still stands where the first entry left it.  Wine's file channel
    on the process's stderr tells when; the pipe is kept small, so that the
    process cannot run far ahead of the lines read."""
    fcntl.fcntl(process.stderr.fileno(), fcntl.F_SETPIPE_SZ, 4096)
    second = PROGRESS_ENTRIES[1][0].encode()
    created = False
    for line in process.stderr:
        # The stub makes its files relative to their held folder.
        created = created or (b"NtCreateFile" in line and second in line)
        if created and b":WriteFile " in line:
            process.send_signal(signal.SIGSTOP)
            return
    raise AssertionError("the stub ended before it wrote %s" % second)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    docs = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs"))
    scratch = tempfile.mkdtemp(prefix="sfx-shots-")
    os.environ["WINEPREFIX"] = os.path.join(scratch, "wine")
    # Wine's server folders go there too.
    os.environ["TMPDIR"] = os.path.join(scratch, "tmp")
    os.mkdir(os.environ["TMPDIR"])
    try:
        tools = s.Tools(Arguments(build), scratch)
        tools.use_locale("en_US.UTF-8")
        source = s.sample_tree(tools.folder("source"))
        encrypted = tools.make_sfx(s.zip_tree(source, tools.path("locked.zip"), password="secret"),
                                   tools.path("locked.exe"))
        large = tools.make_sfx(progress_zip(tools.path("large.zip")), tools.path("large.exe"),
                               ["--no-confirmation", "--no-destination-dialog", "--destination", "S:\\"])
        licence = tools.path("licence.txt")
        with open(licence, "w", encoding="utf-8") as f:
            f.write(LICENCE)
        packaged = tools.make_sfx(s.zip_tree(source, tools.path("tools.zip")), tools.path("tools.exe"),
                                  ["--title", TITLE, "--licence", tools.host_path(licence), "--finish-message"])
        with g.Desktop(tools) as desktop:
            process = desktop.start(encrypted, cwd=tools.folder("out1"))
            window = desktop.wait_dialog(g.CONFIRMATION, process)
            desktop.screenshot(os.path.join(docs, "confirmation.png"), window)
            desktop.click_control(window, g.CONFIRMATION, g.OK_CONFIRMATION)
            window = desktop.wait_dialog(g.DESTINATION, process)
            desktop.type_into(window, g.DESTINATION, g.FOLDER_EDIT, "C:\\Program Files\\Sample")
            desktop.screenshot(os.path.join(docs, "destination.png"), window)
            desktop.type_into(window, g.DESTINATION, g.FOLDER_EDIT, tools.host_path(tools.folder("out1")))
            desktop.click_control(window, g.DESTINATION, g.OK_DESTINATION)
            window = desktop.wait_dialog(g.PASSWORD, process)
            desktop.type_into(window, g.PASSWORD, g.PASSWORD_EDIT, "wrong")
            desktop.screenshot(os.path.join(docs, "password.png"), window)
            desktop.click_control(window, g.PASSWORD, g.OK_PASSWORD)
            box = desktop.wait_for(lambda w: w.name == g.FAILURE_CAPTION and not w.matches(g.PASSWORD)
                                   and w.id != window.id, "the message box", process)
            desktop.screenshot(os.path.join(docs, "error.png"), box)
            desktop.click(box.x + box.width // 2, box.y + box.height // 2 - 10)
            desktop.key("Return")
            desktop.wait_exit(process)
            desktop.stop_wine()

            with s.WineDrive("s", tools.folder("out2"), desktop.prefix):
                process = desktop.start(large, cwd=tools.folder("out2"), trace="+file")
                frozen_at_second_entry(process)
                window = desktop.wait_dialog(g.PROGRESS)
                desktop.screenshot(os.path.join(docs, "progress.png"), window)
                process.kill()
                process.wait(timeout=60)
                desktop.stop_wine()

            # A package with a title, a licence and the finish message,
            # extracted into a folder of a Wine drive, which the browser
            # starts at.
            with s.WineDrive("s", tools.folder("out3"), desktop.prefix):
                os.mkdir(os.path.join(tools.path("out3"), "Sample Tools"))
                process = desktop.start(packaged, cwd=tools.folder("out3"))
                window = desktop.wait_dialog((TITLE,) + g.CONFIRMATION[1:], process)
                desktop.click_control(window, g.CONFIRMATION, g.OK_CONFIRMATION)
                window = desktop.wait_dialog((TITLE,) + g.LICENCE[1:], process)
                desktop.screenshot(os.path.join(docs, "licence.png"), window)
                desktop.click_control(window, g.LICENCE, g.ACCEPT_LICENCE)
                window = desktop.wait_dialog((TITLE,) + g.DESTINATION[1:], process)
                desktop.type_into(window, g.DESTINATION, g.FOLDER_EDIT, "S:\\Sample Tools")
                desktop.click_control(window, g.DESTINATION, g.BROWSE)
                browser = desktop.wait_for(lambda w: w.name == TITLE and w.id != window.id, "the folder browser",
                                           process)
                desktop.screenshot(os.path.join(docs, "browser.png"), browser)
                desktop.click(browser.x + browser.width // 3, browser.y + 10)
                desktop.key("Escape")
                desktop.click_control(window, g.DESTINATION, g.OK_DESTINATION)
                width = 2 * g.FRAME + g.FINISH[1] * window.scale(g.DESTINATION[1])
                finish = desktop.wait_for(lambda w: w.name == TITLE and abs(w.width - width) <= 3,
                                          "the finish message", process)
                desktop.screenshot(os.path.join(docs, "finish.png"), finish)
                desktop.click(finish.x + finish.width // 2, finish.y + 10)
                desktop.key("Return")
                desktop.wait_exit(process)
                desktop.stop_wine()
        for name in ("confirmation", "destination", "password", "progress", "error", "licence", "browser", "finish"):
            print(os.path.join(docs, name + ".png"))
        return 0
    finally:
        subprocess.run(["wineserver", "-k"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
