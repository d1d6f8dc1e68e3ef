"""The stubs' switches for unattended runs: the Windows stub under headless
Wine and the Linux stub, the same cases in each one's spelling."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402

PASSWORD = "open sesame"
FAILURE_TEXT = "Bad data exception: CRC mismatch in zip reader; data is invalid."


class Switches:
    """The switches in the spelling of the stub under test."""

    def __init__(self, tools):
        self.tools = tools
        windows = tools.windows
        self.silent = ["/S"] if windows else ["-s"]
        self.password = ["/P=-"] if windows else ["--password-stdin"]
        self.usage = ["/?"] if windows else ["--help"]
        self.quiet = ["-q"]

    def destination(self, folder):
        return ["/D=" + self.tools.host_path(folder)] if self.tools.windows else ["-d", folder]

    def log(self, path):
        return ["/LOG=" + self.tools.host_path(path)] if self.tools.windows else ["--log", path]

    def password_needed(self):
        return "a password is needed: %s reads it from standard input" % self.password[0]


def sample_sfx(tools, password=None, refused=None, archive=None):
    source = s.sample_tree(tools.folder("source"))
    archive = archive or s.zip_tree(source, tools.path("tree.zip"), password=password, refused=refused)
    return source, tools.make_sfx(archive, tools.path("tree.exe" if tools.windows else "tree.run"))


def log_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8").splitlines()


def assert_nothing_in(folder):
    assert os.listdir(folder) == [], "something was written: %s" % os.listdir(folder)


def silent_damaged(tools):
    """A silent run of a damaged archive: the failure on standard error and
    in the log, the exit code as ever; what came before the damaged entry
    stays."""
    switches = Switches(tools)
    source = s.sample_tree(tools.folder("source"))
    good = s.zip_tree(source, tools.path("good.zip"))
    _, sfx = sample_sfx(tools, archive=s.damage_entry(good, "data/stored.bin", tools.path("bad.zip")))
    out, log = tools.folder("out"), tools.path("run.log")
    result = tools.run_sfx(sfx, switches.silent + switches.log(log), cwd=out)
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert FAILURE_TEXT in result.stderr.decode(), "standard error: %r" % result.stderr
    lines = log_lines(log)
    assert lines[-3:] == ["failure: " + FAILURE_TEXT, "failure: entry data/stored.bin, method 0 (stored)",
                          "exit code 2"], "log: %r" % lines
    made = [line[len("made "):] for line in lines if line.startswith("made ")]
    assert any(line.endswith("random.bin") for line in made), "log: %r" % lines
    assert os.path.isfile(os.path.join(out, "data", "random.bin"))
    assert not os.path.exists(os.path.join(out, "data", "stored.bin")), "the damaged file stayed"


def silent_encrypted(tools):
    """Encrypted entries and no password switch: a silent run asks nothing,
    says how to give one, and writes nothing."""
    switches = Switches(tools)
    _, sfx = sample_sfx(tools, password=PASSWORD)
    out, log = tools.folder("out"), tools.path("run.log")
    result = tools.run_sfx(sfx, switches.silent + switches.log(log), cwd=out)
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert switches.password_needed() in result.stderr.decode(), "standard error: %r" % result.stderr
    assert_nothing_in(out)
    assert log_lines(log)[-1] == "exit code 2"


def password_from_input(tools):
    switches = Switches(tools)
    source, sfx = sample_sfx(tools, password=PASSWORD)
    out = tools.folder("out")
    result = tools.run_sfx(sfx, switches.silent + switches.password, cwd=out, input=(PASSWORD + "\n").encode())
    assert result.returncode == s.EXIT_DONE, "exit code %d: %r" % (result.returncode, result.stderr)
    s.assert_same_tree(source, out)


def empty_password(tools):
    """An empty line of standard input is an empty password: a bad one."""
    switches = Switches(tools)
    _, sfx = sample_sfx(tools, password=PASSWORD, refused="")
    out = tools.folder("out")
    result = tools.run_sfx(sfx, switches.silent + switches.password, cwd=out, input=b"\n")
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert "bad password" in result.stderr.decode(), "standard error: %r" % result.stderr


def run_line(tools, sfx, line, cwd):
    """Runs the Windows stub with the command line line exactly as written:
    Wine quotes the words it is given and escapes their quotes, so the line
    goes through a batch file, which cmd hands on as it reads it."""
    batch = tools.path("run-line.bat")
    with open(batch, "w", newline="\r\n") as f:
        f.write('@"%s" %s\n' % (tools.host_path(sfx), line))
    return tools.run("cmd", ["/c", tools.host_path(batch)], cwd=cwd)


def destination_with_blanks(tools):
    """The destination is made with its parents.  On Windows /D= takes the
    rest of the line: blanks need no quotes, and quotes around the switch
    or the folder are dropped."""
    switches = Switches(tools)
    source, sfx = sample_sfx(tools)
    cwd = tools.folder("cwd")
    runs = [(tools.path("out dir", "deeper  still"), None)]
    if tools.windows:
        runs += [(tools.path("unquoted out", "x  y"), "/S /D=%s"), (tools.path("quoted out"), '/S /D="%s"'),
                 (tools.path("quoted switch"), '/S "/D=%s"'), (tools.path("trailing blanks"), "/S /D=%s   ")]
    for folder, line in runs:
        if line is None:
            result = tools.run_sfx(sfx, switches.silent + switches.destination(folder), cwd=cwd)
        else:
            result = run_line(tools, sfx, line % tools.host_path(folder), cwd)
        assert result.returncode == s.EXIT_DONE, "exit code %d: %r" % (result.returncode, result.stderr)
        s.assert_same_tree(source, folder)
    assert_nothing_in(cwd)


def destination_cannot_be_made(tools):
    """A folder that cannot be made fails the run before anything is
    written."""
    switches = Switches(tools)
    _, sfx = sample_sfx(tools)
    out, log = tools.folder("out"), tools.path("run.log")
    with open(os.path.join(out, "blocker"), "w") as f:
        f.write("a file where a folder should be")
    result = tools.run_sfx(sfx, switches.silent + switches.log(log) +
                           switches.destination(os.path.join(out, "blocker", "below")), cwd=out)
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert os.listdir(out) == ["blocker"], "something was written: %s" % os.listdir(out)
    lines = log_lines(log)
    assert lines[0].startswith("failure: I/O exception: cannot create") and lines[-1] == "exit code 2", lines


def log_cannot_be_opened(tools):
    switches = Switches(tools)
    _, sfx = sample_sfx(tools)
    out = tools.folder("out")
    result = tools.run_sfx(sfx, switches.silent + switches.log(tools.path("no such folder", "run.log")), cwd=out)
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert "cannot open the log" in result.stderr.decode(), "standard error: %r" % result.stderr
    assert_nothing_in(out)


def log_appends(tools):
    """Each run appends its lines: every file made, by the name it got, and
    the exit code."""
    switches = Switches(tools)
    source, sfx = sample_sfx(tools)
    out, log = tools.folder("out"), tools.path("run.log")
    files = sum(1 for data in s.tree_listing(source).values() if data is not None)
    for _ in range(2):
        result = tools.run_sfx(sfx, switches.silent + switches.log(log), cwd=out)
        assert result.returncode == s.EXIT_DONE, "exit code %d: %r" % (result.returncode, result.stderr)
    lines = log_lines(log)
    assert [line for line in lines if not line.startswith("made ")] == ["exit code 0"] * 2, lines
    made = [line[len("made "):] for line in lines if line.startswith("made ")]
    assert len(made) == 2 * files and len(set(made)) == len(made), made
    for path in made:
        local = path[2:].replace("\\", "/") if tools.windows else path
        assert os.path.isfile(local), "the log names %s, which is not there" % path


def usage(tools):
    """The usage on standard output, exit 0, nothing written, nothing asked."""
    switches = Switches(tools)
    _, sfx = sample_sfx(tools)
    out = tools.folder("out")
    result = tools.run_sfx(sfx, switches.usage, cwd=out)
    assert result.returncode == s.EXIT_DONE, "exit code %d" % result.returncode
    text = result.stdout.decode()
    assert text.startswith("Usage: tree.") and switches.silent[0] in text, "standard output: %r" % text
    assert b"[y/N]" not in result.stdout + result.stderr, "it asked"
    assert_nothing_in(out)


def unknown_switch(tools):
    """Any other argument beside a switch: the usage as the error, exit 3,
    nothing written."""
    switches = Switches(tools)
    _, sfx = sample_sfx(tools)
    out = tools.folder("out")
    for stranger in (["/X"] if tools.windows else ["--x"], ["-Q"], ["install"]):
        result = tools.run_sfx(sfx, switches.silent + stranger, cwd=out)
        assert result.returncode == s.EXIT_OTHER, "exit code %d" % result.returncode
        text = result.stderr.decode()
        assert ("unknown argument " + stranger[0]) in text and "Usage: " in text, "standard error: %r" % text
        assert_nothing_in(out)


def quiet_with_destination(tools):
    """-q combines with the switches: no dialog, into the folder given."""
    switches = Switches(tools)
    source, sfx = sample_sfx(tools)
    cwd, out = tools.folder("cwd"), tools.path("out")
    result = tools.run_sfx(sfx, switches.quiet + switches.destination(out), cwd=cwd)
    assert result.returncode == s.EXIT_DONE, "exit code %d: %r" % (result.returncode, result.stderr)
    s.assert_same_tree(source, out)
    assert_nothing_in(cwd)


CASES = {
    "silent_damaged": silent_damaged,
    "silent_encrypted": silent_encrypted,
    "password_from_input": password_from_input,
    "empty_password": empty_password,
    "destination_with_blanks": destination_with_blanks,
    "destination_cannot_be_made": destination_cannot_be_made,
    "log_cannot_be_opened": log_cannot_be_opened,
    "log_appends": log_appends,
    "usage": usage,
    "unknown_switch": unknown_switch,
    "quiet_with_destination": quiet_with_destination,
}

if __name__ == "__main__":
    sys.exit(s.main(CASES, lambda parser: parser.add_argument("--probe", default="")))
