#!/usr/bin/env python3
"""End-to-end tests of failure messages: when the file system refuses an
output (a folder nobody may write to, a full disk, a file size limit, a
read-only file system), the message says what failed, then the system's
reason on a line of its own, then the entry.  Through sfx-unpack with one
job and with the default, natively and under Wine, and through the Linux
stub.

Run as: failures_test.py --program PATH [--emulator PATH] [--corpus DIR]
[--mksfx PATH --stub PATH] CASE... (see sfx_support/unpack_support.py).
"""

import errno
import os
import resource
import shutil
import signal
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402
import unpack_support as u  # noqa: E402

OPTIONS = None

# Windows words it "Access is denied."; Wine, which the tests run under,
# words its own.
WINE_ACCESS_DENIED = "Access denied."


def windows():
    return bool(OPTIONS.emulator)


def shown(path):
    """A path below the work folder as the program under test names it."""
    return u.to_program_path(OPTIONS, path)


class FailuresTest(u.WorkFolderCase):

    def zip(self, entries):
        """A zip of (name, bytes) entries, stored so that sizes are exact."""
        with zipfile.ZipFile(self.archive, "w", zipfile.ZIP_STORED) as z:
            for name, data in entries:
                z.writestr(name, data)

    def runs(self, wrap=(), preexec=None):
        """(label, exit code, standard error) of every way to extract
        self.archive into self.destination: sfx-unpack with one job and
        with the default, and the Linux stub when there is one.  wrap goes
        in front of each command line (which then starts in the destination
        folder, as the stub's does); preexec runs in the child first."""
        commands = []
        for jobs in (["--jobs", "1"], []):
            commands.append(("sfx-unpack %s" % (" ".join(jobs) or "default jobs"),
                             ([OPTIONS.emulator] if OPTIONS.emulator else []) + [OPTIONS.program] + jobs +
                             [shown(self.archive), shown(self.destination)]))
        if OPTIONS.stub and not windows():
            sfx = os.path.join(self.work, "test.run")
            subprocess.run([OPTIONS.mksfx, "--force", "--stub", OPTIONS.stub, self.archive, sfx], check=True,
                           stdout=subprocess.DEVNULL)
            os.chmod(sfx, 0o755)
            commands.append(("the Linux stub", [sfx, "-q"]))
        results = []
        for label, command in commands:
            self.empty_destination()
            result = subprocess.run(list(wrap) + command, cwd=self.destination, preexec_fn=preexec,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, timeout=300)
            results.append((label, result.returncode, result.stderr.decode("utf-8").replace("\r\n", "\n")))
        return results

    def empty_destination(self):
        for name in os.listdir(self.destination):
            path = os.path.join(self.destination, name)
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.unlink(path)

    def assert_failure(self, results, lines):
        """Every run failed with exit code 2 and these lines: the stub's
        behind its caption."""
        for label, code, err in results:
            with self.subTest(run=label):
                expected = list(lines)
                if label == "the Linux stub":
                    expected[0] = "Self-extracting archive: " + expected[0]
                self.assertEqual((code, err), (2, "\n".join(expected) + "\n"))

    # ------------------------------------------------- nobody may write

    def unwritable(self, folder):
        """Makes folder refuse new names to every program, and returns the
        system's reason it will give: its mode for an ordinary user, the
        immutable attribute for root, whom modes do not stop."""
        if os.geteuid() != 0:
            os.chmod(folder, 0o555)
            self.addCleanup(os.chmod, folder, 0o755)
            code = errno.EACCES
        else:
            made = subprocess.run(["chattr", "+i", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if made.returncode != 0:
                self.skipTest("the file system here takes no immutable attribute (chattr +i)")
            self.addCleanup(subprocess.run, ["chattr", "-i", folder])
            code = errno.EPERM
        return WINE_ACCESS_DENIED if windows() else os.strerror(code)

    def test_file_in_a_folder_nobody_may_write_to(self):
        self.zip([("ro.txt", b"read-only")])
        reason = self.unwritable(self.destination)
        self.assert_failure(self.runs(), [
            "I/O exception: io::File::create() cannot create %s." % shown(os.path.join(self.destination, "ro.txt")),
            reason, "entry ro.txt, method 0 (stored)"])
        self.assertEqual(os.listdir(self.destination), [])

    def test_folder_in_a_folder_nobody_may_write_to(self):
        self.zip([("sub/", b""), ("sub/x.txt", b"x")])
        reason = self.unwritable(self.destination)
        self.assert_failure(self.runs(), [
            "Output exception: cannot create (directory) %s." % shown(os.path.join(self.destination, "sub")),
            reason])

    # ------------------------------------------------------- no room

    def in_a_small_tmpfs(self, options):
        """A command prefix that runs a program in a mount namespace of its
        own with a tmpfs of the given options on the destination, started
        in it; skips where mounting is not allowed."""
        if windows():
            self.skipTest("Wine's server opens the files, outside the program's mount namespace")
        if shutil.which("unshare") is None:
            self.skipTest("no unshare here")
        wrap = ["unshare", "--mount", "sh", "-c", 'mount -t tmpfs -o "$0" tmpfs "$1" && cd "$1" && shift && exec "$@"',
                options, self.destination]
        probe = subprocess.run(wrap + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if probe.returncode != 0:
            self.skipTest("mounting a tmpfs is not allowed here (needs root in a mount namespace)")
        return wrap

    def test_full_disk(self):
        # One entry of a few blocks, one of many, each larger than the disk.
        for name, size in (("small/big.bin", 2 << 20), ("large/big.bin", 6 << 20)):
            with self.subTest(entry=name):
                self.zip([("a.txt", b"a"), (name, os.urandom(size))])
                self.assert_failure(self.runs(self.in_a_small_tmpfs("size=1m")), [
                    "I/O exception: io::File::write() cannot write to %s." % os.path.join(self.destination, name),
                    "No space left on device", "entry %s, method 0 (stored)" % name])

    def test_a_full_disk_fails_where_one_thread_fails(self):
        # The earlier entry nearly fills the disk: every run keeps it whole
        # and fails on the next, whatever the threads do; no later entry's
        # bytes take its room.
        wrap = self.in_a_small_tmpfs("size=1m")
        # After the run, still inside the mount: what is there, with sizes
        # (lines of "./" after the paths sfx-unpack prints).
        wrap = wrap[:4] + [wrap[4].replace('exec "$@"', '"$@"; code=$?; find . -type f -printf "%p %s\\n"; exit $code')] + wrap[5:]
        self.zip([("a.bin", os.urandom(960 << 10)), ("big.bin", os.urandom(6 << 20)), ("after.txt", b"after")])
        for round in range(10):
            for jobs in (["--jobs", "1"], []):
                with self.subTest(round=round, jobs=jobs):
                    result = subprocess.run(wrap + [OPTIONS.program] + jobs + [self.archive, self.destination],
                                            cwd=self.destination, stdin=subprocess.DEVNULL, capture_output=True,
                                            timeout=300)
                    err = result.stderr.decode("utf-8")
                    self.assertEqual(result.returncode, 2, err)
                    self.assertIn("cannot write to %s." % os.path.join(self.destination, "big.bin"), err)
                    left = [line for line in result.stdout.decode("utf-8").split("\n") if line.startswith("./")]
                    self.assertEqual(left, ["./a.bin %d" % (960 << 10)])

    def test_read_only_file_system(self):
        self.zip([("a.txt", b"a")])
        self.assert_failure(self.runs(self.in_a_small_tmpfs("ro")), [
            "I/O exception: io::File::create() cannot create %s." % os.path.join(self.destination, "a.txt"),
            "Read-only file system", "entry a.txt, method 0 (stored)"])

    def test_file_size_limit(self):
        # A quota's limit on the size of a file (RLIMIT_FSIZE), which needs
        # no mounting: the write beyond it fails (its signal ignored, as a
        # program ignores it to hear of the failure).
        if windows():
            self.skipTest("a POSIX limit")

        def limited():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, resource.RLIM_INFINITY))
        self.zip([("a.txt", b"a"), ("big.bin", os.urandom(2 << 20))])
        self.assert_failure(self.runs(preexec=limited), [
            "I/O exception: io::File::write() cannot write to %s." % os.path.join(self.destination, "big.bin"),
            "File too large", "entry big.bin, method 0 (stored)"])

    # ------------------------------------------------------------ mksfx

    def test_mksfx_gives_the_reason(self):
        # mksfx reads the archive with the engine: its message carries the
        # system's reason on a line of its own too.
        if not OPTIONS.mksfx or windows():
            self.skipTest("mksfx runs natively here")
        missing = os.path.join(self.work, "missing.zip")
        result = subprocess.run([OPTIONS.mksfx, "--stub", OPTIONS.stub, missing, os.path.join(self.work, "x.run")],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.assertEqual((result.returncode, result.stderr.decode()),
                         (2, "mksfx: Input exception: io::File::open() cannot open %s.\n"
                             "mksfx: No such file or directory\n" % missing))


def main():
    global OPTIONS
    OPTIONS = u.parse_options("--mksfx", "--stub")
    return u.run_cases(FailuresTest, OPTIONS, sys.modules[__name__])


if __name__ == "__main__":
    sys.exit(main())
