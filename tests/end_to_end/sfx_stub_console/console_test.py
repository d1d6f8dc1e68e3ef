"""Runs of the Linux stub through a pseudo-terminal: its console stand-ins
for the dialogs, Ctrl-C as Cancel."""

import os
import sys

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
}

if __name__ == "__main__":
    sys.exit(s.main(CASES))
