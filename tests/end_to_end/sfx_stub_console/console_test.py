"""Runs of the Linux stub through a pseudo-terminal: its console stand-ins
for the dialogs, Ctrl-C as Cancel."""

import os
import re
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402
from terminal import Terminal  # noqa: E402

PASSWORD = "open sesame"


def sample_sfx(tools, password=None, options=(), refused=None):
    source = s.sample_tree(tools.folder("source"))
    archive = s.zip_tree(source, tools.path("tree.zip"), password=password, refused=refused)
    return source, tools.make_sfx(archive, tools.path("tree.run"), options)


def quiet_tree(tools):
    source, sfx = sample_sfx(tools)
    out = tools.folder("out")
    terminal = Terminal(sfx, ["-q"], out)
    code = terminal.wait()
    assert code == s.EXIT_DONE, "exit code %d: %r" % (code, terminal.output)
    assert terminal.output == b"", "quiet mode showed %r" % terminal.output
    s.assert_same_tree(source, out)


def interactive(tools):
    """The confirmation, the destination typed over the proposal, the
    password read without echo, and the progress line."""
    source, sfx = sample_sfx(tools, password=PASSWORD)
    cwd, typed = tools.folder("cwd"), tools.path("typed")
    terminal = Terminal(sfx, [], cwd)
    terminal.expect("Do you wish to continue and extract files? [y/N] ")
    terminal.send("y\n")
    terminal.expect("Extract to: [%s] " % cwd)
    terminal.send(typed + "\n")
    terminal.expect("Enter the password: ")
    shown = len(terminal.output)
    terminal.send(PASSWORD + "\n")
    code = terminal.wait()
    assert code == s.EXIT_DONE, "exit code %d: %r" % (code, terminal.output)
    assert PASSWORD.encode() not in terminal.output[shown:], "the password was echoed"
    assert b"100% " in terminal.output, "no progress line: %r" % terminal.output
    s.assert_same_tree(source, typed)


def declined(tools):
    _, sfx = sample_sfx(tools)
    out = tools.folder("out")
    terminal = Terminal(sfx, [], out)
    terminal.expect("[y/N] ")
    terminal.send("\n")
    code = terminal.wait()
    assert code == s.EXIT_CANCELLED, "exit code %d" % code
    assert os.listdir(out) == [], "something was written"


def cancel_during_extraction(tools):
    archive = s.large_zip(tools.path("large.zip"))
    sfx = tools.make_sfx(archive, tools.path("large.run"), ["--no-confirmation", "--no-destination-dialog"])
    out = tools.folder("out")
    terminal = Terminal(sfx, [], out)
    terminal.expect(s.LARGE_NAME)
    terminal.send("\x03")
    code = terminal.wait()
    assert code == s.EXIT_CANCELLED, "exit code %d: %r" % (code, terminal.output[-500:])
    assert not os.path.exists(os.path.join(out, s.LARGE_NAME)), "the partial file stayed"


def wrong_password(tools):
    _, sfx = sample_sfx(tools, password=PASSWORD, refused="not the password")
    out = tools.folder("out")
    terminal = Terminal(sfx, ["-q"], out)
    terminal.expect("Enter the password: ")
    terminal.send("not the password\n")
    code = terminal.wait()
    assert code == s.EXIT_FAILURE_SHOWN, "exit code %d" % code
    message = b"Self-extracting archive: format exception: bad password in format::zip::EncryptionHeader::read()."
    assert terminal.output.count(message) == 1, "shown: %r" % terminal.output


def home_folder(tools):
    """"Extract to:" reads a leading ~ as $HOME, as a shell does; where HOME
    is not set, it says so and asks again."""
    source = s.sample_tree(tools.folder("source"))
    archive = s.zip_tree(source, tools.path("tree.zip"))
    sfx = tools.make_sfx(archive, tools.path("tree.run"), ["--no-confirmation"])
    rows = [
        # (row, the answers ({run}: the row's folder), HOME below it or None,
        #  where the tree must land below it)
        ("tilde and a path", ["~/typed"], "home", "home/typed"),
        ("tilde alone", ["~"], "home", "home"),
        ("HOME not set", ["~/typed", "{run}/again"], None, "again"),
    ]
    for row, answers, home, landed in rows:
        run = tools.folder(row.replace(" ", "_"))
        cwd = tools.folder(row.replace(" ", "_"), "cwd")
        env = {name: value for name, value in os.environ.items() if name != "HOME"}
        if home is not None:
            env["HOME"] = tools.folder(row.replace(" ", "_"), home)
        terminal = Terminal(sfx, [], cwd, env)
        for asked, answer in enumerate(answers, 1):
            terminal.expect("Extract to: [%s] " % cwd, times=asked)
            terminal.send(answer.format(run=run) + "\n")
        code = terminal.wait()
        assert code == s.EXIT_DONE, "%s: exit code %d: %r" % (row, code, terminal.output)
        told = terminal.output.count(b"~ stands for the home folder, but HOME is not set")
        assert told == (home is None), "%s: shown %r" % (row, terminal.output)
        s.assert_same_tree(source, os.path.join(run, landed))
        assert os.listdir(cwd) == [], "%s: written into the current folder: %s" % (row, os.listdir(cwd))


BAR = re.compile(r"^\[[#.]{30}\] \d+% (.*?) *$")


def progress_redraws(tools, entries):
    """Extracts a Zip of entries ((name, size) in this order) on a terminal
    and checks every redraw of the progress line as a terminal shows it:
    UTF-8 throughout, the name's end in at most 40 characters, and nothing
    left of a longer line drawn before it.  Returns the names shown."""
    archive = tools.path("names.zip")
    with zipfile.ZipFile(archive, "w") as z:
        for name, size in entries:
            z.writestr(name, os.urandom(size), compress_type=zipfile.ZIP_STORED)
    sfx = tools.make_sfx(archive, tools.path("names.run"), ["--no-confirmation", "--no-destination-dialog"])
    out = tools.folder("out")
    terminal = Terminal(sfx, [], out)
    code = terminal.wait()
    assert code == s.EXIT_DONE, "exit code %d: %r" % (code, terminal.output)
    try:
        text = terminal.output.decode("utf-8")
    except UnicodeDecodeError as error:
        raise AssertionError("the progress line is not UTF-8 (%s): %r" % (error, terminal.output))
    # Each redraw starts with a carriage return and overwrites the line from
    # its start, as far as it reaches.
    screen, shown = "", []
    for piece in text.split("\r"):
        if not piece.startswith("["):
            continue
        screen = piece + screen[len(piece):]
        match = BAR.match(piece)
        assert match, "not a progress line: %r" % piece
        assert screen.rstrip(" ") == piece.rstrip(" "), \
            "a longer line's tail stays: the terminal shows %r after drawing %r" % (screen, piece)
        shown.append(match.group(1))
    expected = set()
    for name, _ in entries:
        path = os.path.join(out, name)
        expected.add(path if len(path) <= 40 else "..." + path[-37:])
    assert expected <= set(shown), "names shown %s, not all of %s" % (sorted(set(shown)), sorted(expected))
    return shown


def progress_cyrillic(tools):
    """A long Cyrillic name, cut to its end: by characters, whole ones."""
    progress_redraws(tools, [("\u042b" * 45 + ".bin", 300000), ("\u0436\u0443\u0440\u043d\u0430\u043b.txt", 1000)])


def progress_tail(tools):
    """A shorter name after a longer one: two bytes a character, so
    padding by bytes would leave the longer one's end."""
    progress_redraws(tools, [("long_indeed.txt", 200000), ("\u042b\u042b\u042b.txt", 200000)])


def in_empty_root(root, cwd, program, args):
    """Runs program in root as its root folder (cwd inside it), with an empty
    environment: chroot as root, else in a user namespace of its own."""
    command = [program] + list(args)
    options = dict(env={}, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if os.geteuid() == 0:
        def enter():
            os.chroot(root)
            os.chdir(cwd)
        return subprocess.run(command, preexec_fn=enter, **options)
    unshare = shutil.which("unshare")
    if unshare is None or subprocess.run([unshare, "--map-root-user", "true"], capture_output=True).returncode:
        raise s.Skip("not root, and no user namespace allowed here (unshare --map-root-user): no chroot")
    return subprocess.run([unshare, "--map-root-user", "--root=" + root, "--wd=" + cwd] + command, **options)


def empty_root(tools):
    """The stub, statically linked, runs in a root folder that holds nothing
    but the self-extractor (no C library, no /proc), called by its absolute
    name and by a name relative to the current folder."""
    source = s.sample_tree(tools.folder("source"))
    archive = s.zip_tree(source, tools.path("tree.zip"))
    for row, program in [("absolute", "/tree.run"), ("relative", "../tree.run")]:
        root = tools.folder(row)
        tools.make_sfx(archive, os.path.join(root, "tree.run"))
        out = tools.folder(row, "out")
        try:
            result = in_empty_root(root, "/out", program, ["-q"])
        except OSError as error:
            raise AssertionError("%s: the stub does not start in an empty root (as a program that needs a dynamic "
                                 "loader cannot): %s" % (row, error))
        assert result.returncode == s.EXIT_DONE, \
            "%s: exit code %d: %s" % (row, result.returncode, result.stderr.decode(errors="replace"))
        s.assert_same_tree(source, out)
        assert sorted(os.listdir(root)) == ["out", "tree.run"], "%s: %s" % (row, os.listdir(root))
LICENCE = "1. You may use this software.\n2. It comes without warranty.\n"


def licence_sfx(tools, options=()):
    licence = tools.path("licence.txt")
    with open(licence, "w", encoding="utf-8") as f:
        f.write(LICENCE)
    return sample_sfx(tools, options=["--licence", licence, "--no-destination-dialog"] + list(options))


def licence(answer):
    """The licence printed whole, then a y/N question: yes extracts,
    anything else writes nothing (exit 1)."""
    def case(tools):
        source, sfx = licence_sfx(tools)
        out = tools.folder("out")
        terminal = Terminal(sfx, [], out)
        terminal.expect("[y/N] ")
        terminal.send("y\n")
        shown = terminal.expect("Do you accept the licence? [y/N] ")
        assert LICENCE.replace("\n", "\r\n").encode() in shown, "the licence was not shown: %r" % shown
        terminal.send(answer + "\n")
        code = terminal.wait()
        if answer == "y":
            assert code == s.EXIT_DONE, "exit code %d: %r" % (code, terminal.output)
            s.assert_same_tree(source, out)
        else:
            assert code == s.EXIT_CANCELLED, "exit code %d" % code
            assert os.listdir(out) == [], "something was written"
    return case


def text_and_finish_message(tools):
    """The package's question in place of the stub's; at the end, how many
    files went where."""
    source, sfx = sample_sfx(tools, options=["--text", "Install the sample tools?", "--finish-message",
                                             "--no-destination-dialog"])
    out = tools.folder("out")
    files = sum(1 for data in s.tree_listing(source).values() if data is not None)
    terminal = Terminal(sfx, [], out)
    terminal.expect("Install the sample tools? [y/N] ")
    terminal.send("y\n")
    code = terminal.wait()
    assert code == s.EXIT_DONE, "exit code %d: %r" % (code, terminal.output)
    assert ("%d files extracted to %s\r\n" % (files, out)).encode() in terminal.output, terminal.output[-300:]


CASES = {
    "licence_declined": licence("n"),
    "licence_accepted": licence("y"),
    "text_and_finish_message": text_and_finish_message,
    "quiet": quiet_tree,
    "interactive": interactive,
    "declined": declined,
    "cancel": cancel_during_extraction,
    "wrong_password": wrong_password,
    "home_folder": home_folder,
    "progress_cyrillic": progress_cyrillic,
    "progress_tail": progress_tail,
    "empty_root": empty_root,
}

if __name__ == "__main__":
    sys.exit(s.main(CASES))
