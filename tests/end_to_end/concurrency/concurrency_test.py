#!/usr/bin/env python3
"""End-to-end tests of extraction against a changing file system, with
many workers and with one, and under interrupts.

Run as: concurrency_test.py --program PATH [--emulator PATH] [--corpus DIR]
[--mksfx PATH --stub PATH] CASE... (see sfx_support/unpack_support.py).

Nothing here sleeps for a while and hopes: each test waits until the
extraction has reached the point it needs (a partial file of some size, a
line printed), acts, and then checks that the act came before the end.
"""

import os
import shutil
import signal
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402
import unpack_support as u  # noqa: E402

OPTIONS = None

LARGE = 1 << 30  # a deflated GiB of zeros: about 1 MB of archive, seconds of work


def windows():
    return bool(OPTIONS.emulator)


def command(archive, destination, extra=()):
    return ([OPTIONS.emulator] if OPTIONS.emulator else []) + [OPTIONS.program] + list(extra) + [
        u.to_program_path(OPTIONS, archive), u.to_program_path(OPTIONS, destination)]


def wait_until(condition, process, what, timeout=300):
    """Polls condition until it holds; fails if the process ends first."""
    deadline = time.time() + timeout
    while not condition():
        if process.poll() is not None:
            raise AssertionError("the extraction ended before %s" % what)
        if time.time() > deadline:
            raise AssertionError("no %s after %d s" % (what, timeout))
        time.sleep(0.01)


def size_of(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return -1


class ConcurrencyTest(u.WorkFolderCase):

    def large_archive(self, name, before=(), after=()):
        """A zip of the small entries before, a GiB of zeros at name, and
        the small entries after; entries are (name, bytes)."""
        archive = os.path.join(self.work, "large.zip")
        with zipfile.ZipFile(archive, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=1) as z:
            for entry, data in before:
                z.writestr(entry, data)
            with z.open(name, "w", force_zip64=True) as out:
                chunk = bytes(1 << 20)
                for _ in range(LARGE >> 20):
                    out.write(chunk)
            for entry, data in after:
                z.writestr(entry, data)
        return archive

    # ------------------------------------------ a folder swapped for a link

    def test_folder_swapped_for_a_link_during_a_large_entry(self):
        # While a/large.bin is written, another process renames a and puts
        # a link to a folder outside in its place.  The entries after it
        # still go into the folder held open (now named moved), the one that
        # fails is deleted there, and nothing outside is written, stamped or
        # deleted.
        outside = os.path.join(self.work, "outside")
        os.makedirs(outside)
        for name in ("second.txt", "third.txt"):
            with open(os.path.join(outside, name), "wb") as f:
                f.write(b"outside, before")
            os.utime(os.path.join(outside, name), (1000000000, 1000000000))
        archive = self.large_archive("a/large.bin", after=[("a/second.txt", b"second"), ("a/third.txt", b"third")])
        data = bytearray(open(archive, "rb").read())
        third = [e for e in u.zip_entries(bytes(data)) if e["name"] == "a/third.txt"][0]
        data[third["data"]] ^= 0x01  # third.txt fails and is deleted
        open(archive, "wb").write(bytes(data))

        process = subprocess.Popen(command(archive, self.destination), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        try:
            large = os.path.join(self.destination, "a", "large.bin")
            wait_until(lambda: size_of(large) > (64 << 20), process, "64 MiB of a/large.bin")
            os.rename(os.path.join(self.destination, "a"), os.path.join(self.destination, "moved"))
            os.symlink(outside, os.path.join(self.destination, "a"))
            self.assertIsNone(process.poll(), "the swap came after the end")
            process.wait(timeout=600)
        finally:
            if process.poll() is None:
                process.kill()
        err = process.stderr.read().decode("latin-1")
        self.assertEqual(process.returncode, 2, err)
        self.assertIn("entry a/third.txt, method 8 (deflated)", err)
        moved = os.path.join(self.destination, "moved")
        self.assertEqual(sorted(os.listdir(outside)), ["second.txt", "third.txt"])
        # Wine deletes a file by the name it had when opened, which the
        # rename from the Unix side made stale: there the failed file stays
        # in the held folder (never anything outside).  On Windows the held
        # folder cannot be renamed at all.
        made = sorted(os.listdir(moved))
        self.assertIn(made, (["large.bin", "second.txt"], ["large.bin", "second.txt", "third.txt"])
                      if windows() else (["large.bin", "second.txt"],))
        self.assertEqual(open(os.path.join(moved, "second.txt"), "rb").read(), b"second")
        self.assertEqual(sorted(os.listdir(outside)), ["second.txt", "third.txt"])
        for name in ("second.txt", "third.txt"):
            path = os.path.join(outside, name)
            self.assertEqual(open(path, "rb").read(), b"outside, before", name)
            self.assertEqual(os.stat(path).st_mtime, 1000000000, name)

    # ------------------------------------------------- one job and many

    def same_with_one_job_and_many(self, archive, password=None):
        results = []
        for jobs in ("1", "8"):
            out = os.path.join(self.work, "out" + jobs)
            os.makedirs(out)
            code, printed, err = u.run_unpack(OPTIONS, archive, out, password, extra=("--jobs", jobs))
            printed = printed.replace(u.to_program_path(OPTIONS, out), "OUT")
            err = err.replace(u.to_program_path(OPTIONS, out), "OUT")
            results.append((code, printed, err, s.tree_listing(out)))
        self.assertEqual(results[0][:3], results[1][:3])
        self.assertEqual(results[0][3], results[1][3])
        return results[0]

    def test_one_job_and_many_give_the_same_on_the_corpus(self):
        if not OPTIONS.corpus or not os.path.isfile(os.path.join(OPTIONS.corpus, "manifest.tsv")):
            self.skipTest("the shared corpus is not there")
        for name in sorted(os.listdir(OPTIONS.corpus)):
            if name.lower().endswith(".zip"):
                with self.subTest(archive=name):
                    shutil.rmtree(self.work)
                    os.makedirs(self.work)
                    self.same_with_one_job_and_many(os.path.join(OPTIONS.corpus, name))

    def test_one_job_and_many_give_the_same_on_a_failure_in_the_middle(self):
        archive = os.path.join(self.work, "many.zip")
        with zipfile.ZipFile(archive, "w", compression=zipfile.ZIP_DEFLATED) as z:
            for i in range(200):
                z.writestr("f/%03d.txt" % i, b"entry %d " % i * (i * 37 % 5000))
        data = bytearray(open(archive, "rb").read())
        middle = [e for e in u.zip_entries(bytes(data)) if e["name"] == "f/100.txt"][0]
        data[middle["data"] + 3] ^= 0x40
        open(archive, "wb").write(bytes(data))
        code, printed, err, tree = self.same_with_one_job_and_many(archive)
        self.assertEqual(code, 2, err)
        self.assertEqual(sum(1 for name, data in tree.items() if data is not None), 100)

    # ------------------------------------------------------------ signals

    def interrupted_during_a_large_entry(self, program_command, partial, send):
        process = subprocess.Popen(program_command, cwd=self.destination, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            wait_until(lambda: size_of(partial) > (16 << 20), process, "16 MiB of the large entry")
            send(process)
            process.wait(timeout=600)
        finally:
            if process.poll() is None:
                process.kill()
        self.assertEqual(process.returncode, 1, process.stderr.read())
        self.assertFalse(os.path.exists(partial), "the partial file stayed")
        self.assertEqual(os.listdir(self.destination), [], "something stayed")

    def test_a_killed_run_leaves_one_partial_file_at_most(self):
        # Killed outright (no chance to clean up) while the large entry is
        # written: every file before it is complete, the large one is the
        # only partial file, and nothing of the entries after it exists.
        before = [("a/%03d.txt" % i, b"before %d " % i * (i % 50 + 1)) for i in range(150)]
        after = [("c/%03d.txt" % i, b"after") for i in range(20)]
        archive = self.large_archive("b/large.bin", before=before, after=after)
        process = subprocess.Popen(command(archive, self.destination), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            large = os.path.join(self.destination, "b", "large.bin")
            wait_until(lambda: size_of(large) > (16 << 20), process, "16 MiB of b/large.bin")
            process.kill()
            process.wait(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
        for name, data in before:
            self.assertEqual(open(os.path.join(self.destination, name), "rb").read(), data, name)
        self.assertLess(size_of(large), LARGE)
        self.assertFalse(os.path.exists(os.path.join(self.destination, "c")), "an entry after it was made")

    def test_signals_cancel_and_remove_the_partial_file(self):
        if windows():
            self.skipTest("POSIX signals")
        archive = self.large_archive("large.bin")
        partial = os.path.join(self.destination, "large.bin")
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number):
                self.interrupted_during_a_large_entry(command(archive, self.destination), partial,
                                                      lambda process: process.send_signal(number))

    def test_a_closed_pipe_cancels(self):
        # sfx-unpack | head -1: the pipe is closed long before the large
        # entry is written, so the name printed after it meets the closed
        # pipe and the run stops there.
        if windows():
            self.skipTest("POSIX signals")
        archive = self.large_archive("b/large.bin", before=[("a/%02d.txt" % i, b"x") for i in range(3)],
                                     after=[("c/%02d.txt" % i, b"x") for i in range(3)])
        process = subprocess.Popen(command(archive, self.destination), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        process.stdout.readline()
        process.stdout.close()
        process.wait(timeout=600)
        self.assertEqual(process.returncode, 1, process.stderr.read())
        self.assertFalse(os.path.exists(os.path.join(self.destination, "c", "02.txt")), "the run went on")

    def test_signals_cancel_the_linux_stub(self):
        if windows() or not OPTIONS.stub:
            self.skipTest("the Linux stub")
        archive = self.large_archive("large.bin")
        sfx = os.path.join(self.work, "large.run")
        subprocess.run([OPTIONS.mksfx, "--stub", OPTIONS.stub, archive, sfx], check=True,
                       stdout=subprocess.DEVNULL)
        os.chmod(sfx, 0o755)
        partial = os.path.join(self.destination, "large.bin")
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number):
                self.interrupted_during_a_large_entry([sfx, "-q"], partial,
                                                      lambda process: process.send_signal(number))

    # ----------------------------------------------------------- passwords

    def test_an_over_long_password_is_refused_with_a_message(self):
        archive = os.path.join(self.work, "secret.zip")
        with zipfile.ZipFile(archive, "w") as z:
            z.writestr("a.txt", b"a")
        code, printed, err = u.run_unpack(OPTIONS, archive, self.destination, password="p" * 4096)
        self.assertEqual((code, err), (2, "Bad argument exception: the password is longer than 4095 bytes.\n"))
        code, printed, err = u.run_unpack(OPTIONS, archive, self.destination, password="p" * 4095)
        self.assertEqual((code, err), (0, ""))


def main():
    global OPTIONS
    OPTIONS = u.parse_options("--mksfx", "--stub")
    return u.run_cases(ConcurrencyTest, OPTIONS, sys.modules[__name__])


if __name__ == "__main__":
    sys.exit(main())
