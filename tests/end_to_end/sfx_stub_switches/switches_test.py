"""The stubs' switches for unattended runs: the Windows stub under headless
Wine and the Linux stub, the same cases in each one's spelling."""

import os
import shutil
import subprocess
import sys
import time
import zipfile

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
        self.accept = ["/ACCEPT"] if windows else ["--accept"]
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


def aes_password_from_input(tools):
    """The password from standard input serves AES entries (7-Zip's
    AES-256) as it serves the traditional cipher; a wrong one is refused at
    the verifier of the first file, before anything of it is written (the
    folder entries before it are made)."""
    switches = Switches(tools)
    source = s.sample_tree(tools.folder("source"))
    archive = tools.path("aes.zip")
    subprocess.run(["7z", "a", "-tzip", "-mem=AES256", "-p" + PASSWORD, archive, "."], cwd=source, check=True,
                   stdout=subprocess.DEVNULL)
    sfx = tools.make_sfx(archive, tools.path("aes.exe" if tools.windows else "aes.run"))
    out = tools.folder("out")
    result = tools.run_sfx(sfx, switches.silent + switches.password, cwd=out, input=(PASSWORD + "\n").encode())
    assert result.returncode == s.EXIT_DONE, "exit code %d: %r" % (result.returncode, result.stderr)
    s.assert_same_tree(source, out)
    wrong = tools.folder("wrong")
    result = tools.run_sfx(sfx, switches.silent + switches.password, cwd=wrong, input=b"not it\n")
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert "bad password" in result.stderr.decode(), "standard error: %r" % result.stderr
    written = [name for _, _, names in os.walk(wrong) for name in names]
    assert written == [], "files were written: %s" % written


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


# ------------------------------------------------------ package settings

def probe_name(tools):
    return "bin/probe.exe" if tools.windows else "bin/probe"


def probe_package(tools, run, options=(), damaged=False):
    """The sample tree and the run probe (bin/probe, executable) zipped and
    made a self-extractor that runs run; with damaged, an entry after the
    probe's is damaged.  Returns the source tree and the self-extractor."""
    source = s.sample_tree(tools.folder("source"))
    archive = tools.path("probe.zip")
    with zipfile.ZipFile(archive, "w") as z:
        info = zipfile.ZipInfo(probe_name(tools), (2020, 1, 2, 3, 4, 6))
        info.external_attr = 0o755 << 16
        info.create_system = 3
        with open(tools.args.probe, "rb") as f:
            z.writestr(info, f.read(), compress_type=zipfile.ZIP_DEFLATED)
        for folder, subfolders, names in os.walk(source):
            subfolders.sort()
            if folder != source:
                z.write(folder, os.path.relpath(folder, source).replace(os.sep, "/") + "/")
            for name in sorted(names):
                path = os.path.join(folder, name)
                z.write(path, os.path.relpath(path, source).replace(os.sep, "/"), compress_type=zipfile.ZIP_STORED)
    if damaged:
        archive = s.damage_entry(archive, "data/random.bin", tools.path("damaged.zip"))
    sfx = tools.make_sfx(archive, tools.path("probe.exe" if tools.windows else "probe.run"),
                         ["--run", run] + list(options))
    return source, sfx


def probe_run(tools, report, code, go="-", words=""):
    """The run setting of the probe: its report file, exit code, go file."""
    return '%s "%s" %d "%s" %s' % (probe_name(tools), tools.host_path(report), code,
                                  tools.host_path(go) if go != "-" else "-", words)


def report_of(path):
    """The probe's report: its current folder and its arguments."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")[:-1]
    return lines[0], lines[1:]


def local_path(tools, path):
    """The Linux name of a path a Windows program reported."""
    if not tools.windows:
        return path
    drive, rest = path[0].lower(), path[3:].replace("\\", "/")
    return os.path.join("/", rest) if drive == "z" else os.path.join(s.wine_prefix(), "drive_" + drive, rest)


def run_after_extraction(tools):
    """The program runs after a successful extraction, in the destination as
    its current folder, with its arguments, and its exit code is the
    stub's."""
    switches = Switches(tools)
    report, out, cwd = tools.path("report.txt"), tools.path("out"), tools.folder("cwd")
    source, sfx = probe_package(tools, probe_run(tools, report, 7, words='alpha "two words"'))
    result = tools.run_sfx(sfx, switches.silent + switches.destination(out), cwd=cwd)
    assert result.returncode == 7, "exit code %d: %r" % (result.returncode, result.stderr)
    folder, words = report_of(report)
    assert os.path.samefile(local_path(tools, folder), out), "the program ran in %s" % folder
    assert words == [tools.host_path(report), "7", "-", "alpha", "two words"], words
    os.remove(os.path.join(out, *probe_name(tools).split("/")))
    os.rmdir(os.path.join(out, "bin"))
    s.assert_same_tree(source, out)


def no_run_after_a_failure(tools):
    switches = Switches(tools)
    report, out = tools.path("report.txt"), tools.folder("out")
    _, sfx = probe_package(tools, probe_run(tools, report, 7), damaged=True)
    result = tools.run_sfx(sfx, switches.silent, cwd=out)
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert not os.path.exists(report), "the program ran"


def program_that_cannot_start(tools):
    """A program entry that is no program: exit 2, saying so."""
    switches = Switches(tools)
    out = tools.folder("out")
    _, sfx = probe_package(tools, "readme.txt")
    result = tools.run_sfx(sfx, switches.silent, cwd=out)
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert "Program exception: cannot start " in result.stderr.decode(), "standard error: %r" % result.stderr


def temporary_mode(tools):
    """Extracted into a new folder below the temporary folder, run there,
    and the folder goes."""
    switches = Switches(tools)
    report, cwd, log = tools.path("report.txt"), tools.folder("cwd"), tools.path("run.log")
    _, sfx = probe_package(tools, probe_run(tools, report, 5), ["--temp-mode"])
    result = tools.run_sfx(sfx, switches.silent + switches.log(log), cwd=cwd)
    assert result.returncode == 5, "exit code %d: %r" % (result.returncode, result.stderr)
    folder, _ = report_of(report)
    assert folder.replace("\\", "/").rsplit("/", 1)[-1].startswith("sfx-"), "the program ran in %s" % folder
    assert not os.path.exists(local_path(tools, folder)), "the temporary folder stayed"
    assert_nothing_in(cwd)
    assert log_lines(log)[0] == "made " + folder and log_lines(log)[-1] == "exit code 5", log_lines(log)


def temporary_mode_keeps_what_links_point_to(tools):
    """A link the program leaves in the temporary folder is not followed
    when the folder goes: what it points to keeps everything.  On Linux the
    links go with the folder; under Wine, which opens a folder through the
    Unix link to it, the link is left, and logged."""
    switches = Switches(tools)
    report, go, log = tools.path("report.txt"), tools.path("go"), tools.path("run.log")
    target = tools.folder("target")
    with open(os.path.join(target, "kept.txt"), "w") as f:
        f.write("kept")
    _, sfx = probe_package(tools, probe_run(tools, report, 0, go), ["--temp-mode"])
    process = subprocess.Popen(tools.command(tools.host_path(sfx) if tools.windows else sfx,
                                             switches.silent + switches.log(log)),
                               cwd=tools.folder("cwd"), env=tools.environment(os.environ), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 120
        while not os.path.exists(report) and time.time() < deadline:
            time.sleep(0.05)
        time.sleep(0.2)
        folder = local_path(tools, report_of(report)[0])
        os.symlink(target, os.path.join(folder, "folder-link"))
        os.symlink(target, os.path.join(folder, "data", "deeper-link"))
        if not tools.windows:
            os.symlink(os.path.join(target, "kept.txt"), os.path.join(folder, "file-link"))
        open(go, "w").close()
        code = process.wait(timeout=120)
    finally:
        if process.poll() is None:
            process.kill()
    assert code == 0, "exit code %d" % code
    assert os.listdir(target) == ["kept.txt"], "the target lost %s" % os.listdir(target)
    with open(os.path.join(target, "kept.txt")) as f:
        assert f.read() == "kept", "the target's file changed"
    if not tools.windows:
        assert not os.path.lexists(folder), "the temporary folder stayed"
        return
    left = sorted(line for line in log_lines(log) if line.startswith("left "))
    assert [line.rsplit("\\", 1)[-1] for line in left] == ["deeper-link", "folder-link"], left
    remaining = sorted(os.path.relpath(os.path.join(where, name), folder) for where, folders, names in os.walk(folder)
                       for name in folders + names)
    assert remaining == ["data", "data/deeper-link", "folder-link"], remaining
    for link in ("data/deeper-link", "folder-link"):
        os.unlink(os.path.join(folder, link))
    shutil.rmtree(folder)


def licence_in_a_silent_run(tools):
    """A silent run extracts a package with a licence only with the accept
    switch: without it, exit 1 and nothing written."""
    switches = Switches(tools)
    licence = tools.path("licence.txt")
    with open(licence, "w", encoding="utf-8") as f:
        f.write("You may use this software.\n")
    source = s.sample_tree(tools.folder("source"))
    sfx = tools.make_sfx(s.zip_tree(source, tools.path("tree.zip")), tools.path("tree.exe" if tools.windows else "tree.run"),
                         ["--licence", tools.host_path(licence)])
    out, log = tools.folder("out"), tools.path("run.log")
    result = tools.run_sfx(sfx, switches.silent + switches.log(log), cwd=out)
    assert result.returncode == s.EXIT_CANCELLED, "exit code %d" % result.returncode
    assert_nothing_in(out)
    refusal = "the licence is not accepted: %s accepts it" % switches.accept[0]
    assert refusal in result.stderr.decode() and log_lines(log) == [refusal, "exit code 1"], log_lines(log)
    result = tools.run_sfx(sfx, switches.silent + switches.accept, cwd=out)
    assert result.returncode == s.EXIT_DONE, "exit code %d" % result.returncode
    s.assert_same_tree(source, out)


def updated_tree(tools, policy, damaged=None):
    """The sample tree extracted, then a package with the overwrite policy
    of an updated tree (every file's bytes changed, one file older than the
    one there) extracted over it, with its log."""
    source = s.sample_tree(tools.folder("source"))
    first = tools.make_sfx(s.zip_tree(source, tools.path("first.zip")), tools.path("first.run"))
    out = tools.folder("out")
    assert tools.run_sfx(first, ["-q"], cwd=out).returncode == s.EXIT_DONE
    later = time.time() + 3600
    for folder, _, files in os.walk(source):
        for name in files:
            with open(os.path.join(folder, name), "ab") as f:
                f.write(b" (updated)")
            os.utime(os.path.join(folder, name), (later, later))
    # readme.txt is older in the update than the one extracted.
    os.utime(os.path.join(source, "readme.txt"), (1000000000, 1000000000))
    archive = s.zip_tree(source, tools.path("update.zip"))
    if damaged:
        archive = s.damage_entry(archive, damaged, tools.path("damaged.zip"))
    update = tools.make_sfx(archive, tools.path("update.run"), ["--overwrite", policy])
    log = tools.path("run.log")
    result = tools.run_sfx(update, ["-q"] + Switches(tools).log(log), cwd=out)
    return source, out, result, log_lines(log)


def no_temporary_in(folder):
    left = [name for _, _, files in os.walk(folder) for name in files if name.endswith(".sfx-new")]
    assert left == [], "temporary files left: %s" % left


def overwrite_replace(tools):
    """Run over an earlier tree, every file is replaced in its place and
    every folder merged: no numbered variant, nothing left beside."""
    source, out, result, lines = updated_tree(tools, "replace")
    assert result.returncode == s.EXIT_DONE, "exit code %d: %r" % (result.returncode, result.stderr)
    s.assert_same_tree(source, out)
    no_temporary_in(out)
    assert any(line.startswith("replaced ") and line.endswith("readme.txt") for line in lines), lines


def overwrite_newer(tools):
    """Only files the package has newer are replaced; the others stay, and
    the log says they were skipped."""
    source, out, result, lines = updated_tree(tools, "newer")
    assert result.returncode == s.EXIT_DONE, "exit code %d: %r" % (result.returncode, result.stderr)
    with open(os.path.join(out, "readme.txt"), "rb") as f:
        assert not f.read().endswith(b" (updated)"), "the older readme.txt replaced the newer one"
    assert any(line.startswith("skipped ") and line.endswith("readme.txt") for line in lines), lines
    with open(os.path.join(out, "data", "random.bin"), "rb") as f:
        assert f.read().endswith(b" (updated)")
    no_temporary_in(out)


def overwrite_damaged_entry(tools):
    """A damaged entry that was to replace a file leaves the old file as it
    was and nothing beside it."""
    source, out, result, lines = updated_tree(tools, "replace", damaged="data/stored.bin")
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    with open(os.path.join(out, "data", "stored.bin"), "rb") as f:
        assert not f.read().endswith(b" (updated)"), "the damaged entry took the old file's place"
    no_temporary_in(out)


def overwrite_read_only_file(tools):
    """A read-only file is not replaced: exit 2 naming it, the old bytes
    kept, nothing left beside."""
    source = s.sample_tree(tools.folder("source"))
    out = tools.folder("out")
    first = tools.make_sfx(s.zip_tree(source, tools.path("first.zip")), tools.path("first.run"))
    assert tools.run_sfx(first, ["-q"], cwd=out).returncode == s.EXIT_DONE
    locked = os.path.join(out, "readme.txt")
    os.chmod(locked, 0o444)
    with open(os.path.join(source, "readme.txt"), "ab") as f:
        f.write(b" (updated)")
    update = tools.make_sfx(s.zip_tree(source, tools.path("update.zip")), tools.path("update.run"),
                            ["--overwrite", "replace"])
    result = tools.run_sfx(update, Switches(tools).silent, cwd=out)
    os.chmod(locked, 0o644)
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert "readme.txt" in result.stderr.decode(errors="replace"), result.stderr
    with open(locked, "rb") as f:
        assert not f.read().endswith(b" (updated)")
    no_temporary_in(out)


CASES = {
    "overwrite_replace": overwrite_replace,
    "overwrite_newer": overwrite_newer,
    "overwrite_damaged_entry": overwrite_damaged_entry,
    "overwrite_read_only_file": overwrite_read_only_file,
    "run_after_extraction": run_after_extraction,
    "no_run_after_a_failure": no_run_after_a_failure,
    "program_that_cannot_start": program_that_cannot_start,
    "temporary_mode": temporary_mode,
    "temporary_mode_keeps_what_links_point_to": temporary_mode_keeps_what_links_point_to,
    "licence_in_a_silent_run": licence_in_a_silent_run,
    "silent_damaged": silent_damaged,
    "silent_encrypted": silent_encrypted,
    "password_from_input": password_from_input,
    "empty_password": empty_password,
    "aes_password_from_input": aes_password_from_input,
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
