"""Interactive runs of the Windows stub under Xvfb and Wine, driven with
xdotool."""

import os
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import aes_support as aes  # noqa: E402
import gui_support as g  # noqa: E402
import sfx_support as s  # noqa: E402

PASSWORD = "open sesame"


def sample_sfx(tools, password=None, options=(), refused=None):
    source = s.sample_tree(tools.folder("source"))
    archive = s.zip_tree(source, tools.path("tree.zip"), password=password, refused=refused)
    return source, tools.make_sfx(archive, tools.path("tree.exe"), options)


def confirm(desktop, process):
    window = desktop.wait_dialog(g.CONFIRMATION, process)
    desktop.click_control(window, g.CONFIRMATION, g.OK_CONFIRMATION)


def cancel_in_confirmation(tools):
    _, sfx = sample_sfx(tools)
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=out)
        window = desktop.wait_dialog(g.CONFIRMATION, process)
        desktop.click_control(window, g.CONFIRMATION, g.CANCEL_CONFIRMATION)
        code = desktop.wait_exit(process)
    assert code == s.EXIT_CANCELLED, "exit code %d" % code
    assert os.listdir(out) == [], "something was written"


def cancel_in_destination(tools):
    _, sfx = sample_sfx(tools)
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=out)
        confirm(desktop, process)
        window = desktop.wait_dialog(g.DESTINATION, process)
        desktop.click_control(window, g.DESTINATION, g.CANCEL_DESTINATION)
        code = desktop.wait_exit(process)
    assert code == s.EXIT_CANCELLED, "exit code %d" % code
    assert os.listdir(out) == [], "something was written"


def typed_destination(tools):
    source, sfx = sample_sfx(tools)
    cwd, typed = tools.folder("cwd"), tools.path("typed", "here")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=cwd)
        confirm(desktop, process)
        window = desktop.wait_dialog(g.DESTINATION, process)
        desktop.type_into(window, g.DESTINATION, g.FOLDER_EDIT, tools.host_path(typed))
        desktop.click_control(window, g.DESTINATION, g.OK_DESTINATION)
        code = desktop.wait_exit(process)
    assert code == s.EXIT_DONE, "exit code %d" % code
    assert os.listdir(cwd) == [], "extracted into the current folder"
    s.assert_same_tree(source, typed)


def destination_beside_self_extractor(tools):
    """Code 4 with an empty path proposes the folder that holds the
    self-extractor: text typed at the end of the field continues that
    folder's name (in an empty field it would name a folder below the
    current one)."""
    source = s.sample_tree(tools.folder("source"))
    archive = s.zip_tree(source, tools.path("tree.zip"))
    setups = tools.folder("setups")
    sfx = tools.make_sfx(archive, os.path.join(setups, "tree.exe"), ["--destination-code", "4"])
    cwd = tools.folder("cwd")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=cwd)
        confirm(desktop, process)
        window = desktop.wait_dialog(g.DESTINATION, process)
        desktop.append_into(window, g.DESTINATION, g.FOLDER_EDIT, "-more")
        desktop.click_control(window, g.DESTINATION, g.OK_DESTINATION)
        code = desktop.wait_exit(process)
    assert code == s.EXIT_DONE, "exit code %d" % code
    assert os.listdir(cwd) == [], "extracted into the current folder"
    s.assert_same_tree(source, setups + "-more")


def browse_cancelled(tools):
    source, sfx = sample_sfx(tools)
    cwd, typed = tools.folder("cwd"), tools.path("typed")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=cwd)
        confirm(desktop, process)
        window = desktop.wait_dialog(g.DESTINATION, process)
        desktop.type_into(window, g.DESTINATION, g.FOLDER_EDIT, tools.host_path(typed))
        desktop.click_control(window, g.DESTINATION, g.BROWSE)
        browser = desktop.wait_for(lambda w: w.name == g.BROWSER_CAPTION, "the folder browser", process)
        # A click on the browser's title line gives it the focus; Escape is
        # its Cancel.
        desktop.click(browser.x + browser.width // 3, browser.y + 10)
        desktop.key("Escape")
        # OK takes the edit control's text: the extraction lands in the
        # typed folder only if cancelling the browser kept it.
        desktop.click_control(window, g.DESTINATION, g.OK_DESTINATION)
        code = desktop.wait_exit(process)
    assert code == s.EXIT_DONE, "exit code %d" % code
    s.assert_same_tree(source, typed)


def enter_password(desktop, process, password):
    window = desktop.wait_dialog(g.PASSWORD, process)
    desktop.type_into(window, g.PASSWORD, g.PASSWORD_EDIT, password)
    desktop.click_control(window, g.PASSWORD, g.OK_PASSWORD)
    return window


def extract_with_password(tools, sfx, password):
    """Runs sfx (made without the destination dialog) in a new folder out,
    confirms and types password into the password dialog; the run must
    end done.  Returns out."""
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=out)
        confirm(desktop, process)
        enter_password(desktop, process, password)
        code = desktop.wait_exit(process)
    assert code == s.EXIT_DONE, "exit code %d" % code
    return out


def right_password(tools):
    source, sfx = sample_sfx(tools, password=PASSWORD, options=["--no-destination-dialog"])
    s.assert_same_tree(source, extract_with_password(tools, sfx, PASSWORD))


def aes_password(tools):
    """The dialog's password keys AES entries (in UTF-8: the typed text is
    kept until the cipher derives its bytes; xdotool cannot type other than
    ASCII into Wine reliably, so the conversions have tests of their own)."""
    password = "Grusse aus Koln"
    source = s.sample_tree(tools.folder("source"))
    archive = tools.path("aes.zip")
    entries = [(name, data, 8) for name, data in sorted(s.tree_listing(source).items()) if data is not None]
    aes.aes_zip(archive, entries, password.encode("utf-8"))
    sfx = tools.make_sfx(archive, tools.path("aes.exe"), ["--no-destination-dialog"])
    out = extract_with_password(tools, sfx, password)
    for name, data, _ in entries:
        with open(os.path.join(out, *name.split("/")), "rb") as f:
            assert f.read() == data, name


def cancel_in_password(tools):
    """Cancel in the password dialog (asked while the progress window is
    up) ends the run silently, before any file is written."""
    _, sfx = sample_sfx(tools, password=PASSWORD, options=["--no-destination-dialog"])
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=out)
        confirm(desktop, process)
        window = desktop.wait_dialog(g.PASSWORD, process)
        desktop.click_control(window, g.PASSWORD, g.CANCEL_PASSWORD)
        code = desktop.wait_exit(process)
        boxes = [w for w in desktop.windows() if w.name == g.FAILURE_CAPTION and not w.matches(g.PASSWORD)]
    assert code == s.EXIT_CANCELLED, "exit code %d" % code
    assert not boxes, "a message box appeared: %s" % boxes
    assert os.listdir(out) == [], "something was written"


def wrong_password(tools):
    source, sfx = sample_sfx(tools, password=PASSWORD, refused="not the password")
    with zipfile.ZipFile(tools.path("tree.zip")) as z:
        encrypted = {i.filename for i in z.infolist() if i.flag_bits & 1}
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, ["-q"], cwd=out)
        dialog = enter_password(desktop, process, "not the password")
        box = desktop.wait_for(lambda w: w.name == g.FAILURE_CAPTION and not w.matches(g.PASSWORD)
                               and w.id != dialog.id, "the message box", process)
        text = desktop.read_text(box, left=g.MESSAGE_TEXT_LEFT)
        expected = "format exception: bad password in format::zip::EncryptionHeader::read()."
        if text is None:
            print("tesseract is not installed: the message box text is not read")
        else:
            assert g.normalised(expected) in g.normalised(text), "message box reads %r" % text
        # Its OK button is the default: a click on the text gives the box
        # the focus, Return presses OK.
        desktop.click(box.x + box.width // 2, box.y + box.height // 2 - 10)
        desktop.key("Return")
        code = desktop.wait_exit(process)
        others = [w for w in desktop.windows() if w.name == g.FAILURE_CAPTION and w.width == box.width
                  and w.height == box.height and w.id != box.id]
    assert code == s.EXIT_FAILURE_SHOWN, "exit code %d" % code
    assert not others, "more than one message box"
    # The run stops at the first encrypted entry and takes back what it
    # began of it: what stays are entries written before, whole.
    expected = s.tree_listing(source)
    left = s.tree_listing(out)
    assert not encrypted & set(left), "an encrypted entry stayed: %r" % sorted(encrypted & set(left))
    assert all(expected.get(name, b"absent") == data for name, data in left.items()), \
        "a file stayed that is not the archive's: %r" % sorted(left)


def failure_after_progress_window(tools):
    """A failure inside the extraction takes the progress window down
    before the message box appears."""
    _, sfx = sample_sfx(tools, password=PASSWORD, options=["--no-destination-dialog"],
                        refused="not the password")
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=out)
        confirm(desktop, process)
        desktop.wait_dialog(g.PROGRESS, process)
        dialog = enter_password(desktop, process, "not the password")
        box = desktop.wait_for(lambda w: w.name == g.FAILURE_CAPTION and not w.matches(g.PASSWORD)
                               and w.id != dialog.id, "the message box", process)
        progress = [w for w in desktop.windows() if w.matches(g.PROGRESS)]
        desktop.click(box.x + box.width // 2, box.y + box.height // 2 - 10)
        desktop.key("Return")
        code = desktop.wait_exit(process)
    assert not progress, "the progress window was still there: %s" % progress
    assert code == s.EXIT_FAILURE_SHOWN, "exit code %d" % code


def cancelled_in_progress(tools, archive):
    """Runs a self-extractor of archive without its first two dialogs and
    clicks Cancel as soon as the progress window shows: the output folder
    and the exit code."""
    sfx = tools.make_sfx(archive, os.path.splitext(archive)[0] + ".exe",
                         ["--no-confirmation", "--no-destination-dialog"])
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=out)
        window = desktop.wait_dialog(g.PROGRESS, process)
        desktop.click_control(window, g.PROGRESS, g.CANCEL_PROGRESS)
        code = desktop.wait_exit(process)
    return out, code


def cancel_in_progress(tools):
    out, code = cancelled_in_progress(tools, s.large_zip(tools.path("large.zip")))
    assert code == s.EXIT_CANCELLED, "exit code %d" % code
    assert not os.path.exists(os.path.join(out, s.LARGE_NAME)), "the partial file stayed"


def cancel_among_folders(tools):
    """Cancel is seen while only folder entries are made: the reader asks
    after each one."""
    count = 5000
    archive = tools.path("folders.zip")
    with zipfile.ZipFile(archive, "w") as z:
        for i in range(count):
            z.writestr("f%05d/" % i, b"")
    out, code = cancelled_in_progress(tools, archive)
    assert code == s.EXIT_CANCELLED, "exit code %d" % code
    assert len(os.listdir(out)) < count, "every folder was made"


def no_dialogs(tools):
    """A self-extractor made with every dialog switched off shows none: the
    run needs no click and extracts into the default folder."""
    source, sfx = sample_sfx(tools, options=["--no-confirmation", "--no-destination-dialog",
                                             "--no-password-dialog", "--no-progress"])
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=out)
        code = desktop.wait_exit(process, timeout=60)
    assert code == s.EXIT_DONE, "exit code %d" % code
    s.assert_same_tree(source, out)


def windows_while_running(desktop, process, timeout=120):
    """Every visible window seen until the process ends."""
    seen = {}
    deadline = time.time() + timeout
    while process.poll() is None:
        if time.time() > deadline:
            process.kill()
            raise AssertionError("the program did not end; windows: %s" % desktop.windows())
        for window in desktop.windows():
            seen[window.id] = window
        time.sleep(0.05)
    return list(seen.values())


def silent_shows_no_window(tools):
    """/S with a damaged archive and with encrypted entries (no /P=-): no
    window at all, not even the common controls library loaded; the
    failure is in the log."""
    source = s.sample_tree(tools.folder("source"))
    good = s.zip_tree(source, tools.path("good.zip"))
    damaged = tools.make_sfx(s.damage_entry(good, "data/stored.bin", tools.path("bad.zip")), tools.path("bad.exe"))
    encrypted = tools.make_sfx(s.zip_tree(source, tools.path("locked.zip"), password=PASSWORD),
                               tools.path("locked.exe"))
    expected = {damaged: "failure: Bad data exception: CRC mismatch in zip reader; data is invalid.",
                encrypted: "failure: Bad argument exception: a password is needed: /P=- reads it from standard input."}
    with g.Desktop(tools) as desktop:
        for sfx, failure in expected.items():
            out, log = tools.folder("out-" + os.path.basename(sfx)), tools.path(os.path.basename(sfx) + ".log")
            trace_file = tools.path(os.path.basename(sfx) + ".trace")
            process = desktop.start(sfx, ["/S", "/LOG=" + tools.host_path(log)], cwd=out, trace="+loaddll",
                                    trace_file=trace_file)
            seen = windows_while_running(desktop, process)
            with open(trace_file, "rb") as f:
                trace = f.read().decode(errors="replace")
            assert process.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % process.returncode
            assert not seen, "windows appeared: %s" % seen
            assert "comctl32" not in trace.lower(), "the common controls library was loaded"
            with open(log, encoding="utf-8") as f:
                lines = f.read().splitlines()
            assert failure in lines and lines[-1] == "exit code 2", "log: %r" % lines


def long_name_in_a_message_box(tools):
    """A failure at an entry of a 255-character name: the message box stays
    on the screen, its text broken into lines."""
    name = "n" * 251 + ".txt"
    archive = tools.path("long.zip")
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr(name, b"the long name's data\n" * 50, compress_type=zipfile.ZIP_STORED)
    sfx = tools.make_sfx(s.damage_entry(archive, name, tools.path("damaged.zip")), tools.path("long.exe"))
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, ["-q"], cwd=out)
        box = desktop.wait_for(lambda w: w.name == g.FAILURE_CAPTION, "the message box", process)
        assert box.x >= 0 and box.x + box.width <= g.SCREEN_WIDTH, "the box reaches past the screen: %s" % box
        desktop.click(box.x + box.width // 2, box.y + box.height // 2 - 10)
        desktop.key("Return")
        code = desktop.wait_exit(process)
    assert code == s.EXIT_FAILURE_SHOWN, "exit code %d" % code


def licence_sfx(tools, options=()):
    licence = tools.path("licence.txt")
    with open(licence, "w", encoding="utf-8") as f:
        f.write("".join("%d. You may use this software as you like.\n" % i for i in range(1, 60)))
    return sample_sfx(tools, options=["--licence", tools.host_path(licence)] + list(options))


def licence_declined(tools):
    _, sfx = licence_sfx(tools)
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=out)
        confirm(desktop, process)
        window = desktop.wait_dialog(g.LICENCE, process)
        desktop.click_control(window, g.LICENCE, g.DECLINE_LICENCE)
        code = desktop.wait_exit(process)
    assert code == s.EXIT_CANCELLED, "exit code %d" % code
    assert os.listdir(out) == [], "something was written"


def licence_accepted(tools):
    source, sfx = licence_sfx(tools, ["--no-destination-dialog"])
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=out)
        confirm(desktop, process)
        window = desktop.wait_dialog(g.LICENCE, process)
        desktop.click_control(window, g.LICENCE, g.ACCEPT_LICENCE)
        code = desktop.wait_exit(process)
    assert code == s.EXIT_DONE, "exit code %d" % code
    s.assert_same_tree(source, out)


def title_and_text(tools):
    """The package's title is every window's caption; its text is the
    confirmation's question, the dialog grown to hold it."""
    text = " ".join(["Install the sample tools into the folder of your choice?"] * 3)
    _, sfx = sample_sfx(tools, options=["--title", "Sample Tools Setup", "--text", text])
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=out)
        first = desktop.wait_for(lambda w: w.name == "Sample Tools Setup", "the confirmation", process)
        plain_height = 2 * g.FRAME + g.CAPTION + g.CONFIRMATION[2] * first.scale(g.CONFIRMATION[1])
        assert first.height > plain_height + 6, "the confirmation did not grow: %s" % first
        desktop.key("Return")
        second = desktop.wait_for(lambda w: w.name == "Sample Tools Setup" and w.id != first.id,
                                  "the destination dialog", process)
        desktop.click_control(second, g.DESTINATION, g.CANCEL_DESTINATION)
        code = desktop.wait_exit(process)
    assert code == s.EXIT_CANCELLED, "exit code %d" % code


def finish_message(tools):
    source, sfx = sample_sfx(tools, options=["--finish-message", "--no-destination-dialog"])
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        process = desktop.start(sfx, cwd=out)
        first = desktop.wait_dialog(g.CONFIRMATION, process)
        desktop.click_control(first, g.CONFIRMATION, g.OK_CONFIRMATION)
        # Told apart by its width (it grows as tall as its text needs).
        width = 2 * g.FRAME + g.FINISH[1] * first.scale(g.CONFIRMATION[1])
        window = desktop.wait_for(lambda w: w.name == g.FINISH[0] and abs(w.width - width) <= 3,
                                  "the finish message", process)
        # OCR reads the words well, digits less so: the count is checked on
        # the Linux stub's console, which says it with the same code.
        text = desktop.read_text(window)
        if text is not None:
            assert g.normalised("files extracted to") in g.normalised(text), "it reads %r" % text
        desktop.click(window.x + window.width // 2, window.y + 10)
        desktop.key("Return")
        code = desktop.wait_exit(process)
    assert code == s.EXIT_DONE, "exit code %d" % code
    s.assert_same_tree(source, out)


def usage_in_a_message_box(tools):
    """/? for a program started without standard streams (as Explorer starts
    it): the usage in a message box, exit 0."""
    _, sfx = sample_sfx(tools)
    out = tools.folder("out")
    with g.Desktop(tools) as desktop:
        # start runs the program as the shell does, without the streams.
        process = subprocess.Popen([tools.emulator, "start", "/wait", "/unix", sfx, "/?"], cwd=out, env=desktop.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        box = desktop.wait_for(lambda w: w.name == g.FAILURE_CAPTION, "the usage", process)
        text = desktop.read_text(box, left=g.MESSAGE_TEXT_LEFT)
        if text is not None:
            assert g.normalised("Usage: tree.exe") in g.normalised(text), "it reads %r" % text
        desktop.click(box.x + box.width // 2, box.y + 10)
        desktop.key("Return")
        code = desktop.wait_exit(process)
    assert code == s.EXIT_DONE, "exit code %d" % code
    assert os.listdir(out) == [], "something was written"


CASES = {
    "usage_in_a_message_box": usage_in_a_message_box,
    "licence_declined": licence_declined,
    "licence_accepted": licence_accepted,
    "title_and_text": title_and_text,
    "finish_message": finish_message,
    "silent_shows_no_window": silent_shows_no_window,
    "long_name_in_a_message_box": long_name_in_a_message_box,
    "no_dialogs": no_dialogs,
    "confirmation_cancel": cancel_in_confirmation,
    "destination_cancel": cancel_in_destination,
    "typed_destination": typed_destination,
    "browse_cancelled": browse_cancelled,
    "destination_beside_self_extractor": destination_beside_self_extractor,
    "right_password": right_password,
    "aes_password": aes_password,
    "password_cancel": cancel_in_password,
    "wrong_password": wrong_password,
    "progress_cancel": cancel_in_progress,
    "folders_cancel": cancel_among_folders,
    "failure_closes_progress": failure_after_progress_window,
}

if __name__ == "__main__":
    sys.exit(s.main(CASES))
