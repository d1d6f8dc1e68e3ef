"""make screenshots: the four dialogs and a failure message box, taken
under Xvfb with Wine, as PNG files in docs/."""

import os
import sys
import tempfile
import shutil
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "end_to_end", "sfx_support"))
import gui_support as g  # noqa: E402
import sfx_support as s  # noqa: E402


class Arguments:
    def __init__(self, build):
        self.mksfx = os.path.join(ROOT, build, "windows", "bin", "mksfx.exe")
        self.stub = os.path.join(ROOT, build, "windows", "bin", "sfx-stub.exe")
        self.emulator = os.path.join(ROOT, "scripts", "wine-run")
        self.corpus = ""


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    docs = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs"))
    scratch = tempfile.mkdtemp(prefix="sfx-shots-")
    try:
        tools = s.Tools(Arguments(build), scratch)
        source = s.sample_tree(tools.folder("source"))
        encrypted = tools.make_sfx(s.zip_tree(source, tools.path("locked.zip"), password="secret"),
                                   tools.path("locked.exe"))
        large = tools.make_sfx(s.large_zip(tools.path("large.zip")), tools.path("large.exe"),
                               ["--no-confirmation", "--no-destination-dialog"])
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

            process = desktop.start(large, cwd=tools.folder("out2"))
            window = desktop.wait_dialog(g.PROGRESS, process)
            time.sleep(1.0)
            desktop.screenshot(os.path.join(docs, "progress.png"), window)
            desktop.click_control(window, g.PROGRESS, g.CANCEL_PROGRESS)
            desktop.wait_exit(process)
        for name in ("confirmation", "destination", "password", "progress", "error"):
            print(os.path.join(docs, name + ".png"))
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
