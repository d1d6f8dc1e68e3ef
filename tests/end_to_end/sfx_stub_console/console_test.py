"""Runs of the Linux stub through a pseudo-terminal: its console stand-ins
for the dialogs, Ctrl-C as Cancel."""

import os
import shutil
import subprocess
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


CASES = {
    "quiet": quiet_tree,
    "interactive": interactive,
    "declined": declined,
    "cancel": cancel_during_extraction,
    "wrong_password": wrong_password,
    "empty_root": empty_root,
}

if __name__ == "__main__":
    sys.exit(s.main(CASES))
