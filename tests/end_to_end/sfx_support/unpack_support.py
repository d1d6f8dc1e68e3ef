"""Shared helpers of the suites that drive sfx-unpack (extraction, legacy):
running the program, the corpus manifest, walking an archive's entries,
and the driver of the suites' ctest cases.

Each suite is a unittest class; ctest runs one test method a call:
  SUITE.py --program PATH [--emulator PATH] [--corpus DIR] CASE...
where CASE is a test name such as ExtractionTest.test_infozip_stored, and
--list prints the names without their test_ prefix.  With --emulator the
program is a Windows program run through that launcher, and paths handed
to it are Windows paths.
"""

import argparse
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from sfx_support import SKIP_CODE

END_SIGNATURE = b"PK\x05\x06"


def to_program_path(options, path):
    """A path as the program under test takes it."""
    path = os.path.abspath(path)
    if options.emulator:
        return "Z:" + path.replace("/", "\\")
    return path


def run_unpack(options, archive, destination, password=None, extra=()):
    """Runs sfx-unpack (the password, if any, on its standard input);
    returns the exit code, standard output and standard error."""
    command = [options.emulator] if options.emulator else []
    command.append(options.program)
    command += list(extra)
    if password is not None:
        command.append("--password-stdin")
    command += [to_program_path(options, archive), to_program_path(options, destination)]
    result = subprocess.run(command, input=b"" if password is None else (password + "\n").encode(),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    # A Windows console program writes its lines with CR LF.
    return (result.returncode, result.stdout.decode("latin-1").replace("\r\n", "\n"),
            result.stderr.decode("latin-1").replace("\r\n", "\n"))


def manifest_rows(corpus, archive):
    """The rows of the corpus manifest for one archive, each a dict by the
    manifest's column names."""
    rows = []
    with open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            if row["archive"] == archive:
                rows.append(row)
    return rows


def zip_entries(data):
    """The central directory's entries of a plain archive (offsets from the
    file's start): name, method, sizes and the offsets of the central
    header, the local header and its data, in directory order."""
    end = data.rindex(END_SIGNATURE)
    count, _, directory = struct.unpack_from("<HII", data, end + 10)
    result = []
    at = directory
    for _ in range(count):
        method, = struct.unpack_from("<H", data, at + 10)
        compressed, size, name_length, extra_length, comment_length = struct.unpack_from(
            "<IIHHH", data, at + 20)
        local, = struct.unpack_from("<I", data, at + 42)
        name = data[at + 46:at + 46 + name_length].decode("latin-1")
        local_name, local_extra = struct.unpack_from("<HH", data, local + 26)
        result.append({"name": name, "method": method, "compressed": compressed, "size": size,
                       "central": at, "local": local,
                       "data": local + 30 + local_name + local_extra})
        at += 46 + name_length + extra_length + comment_length
    return result


class WorkFolderCase(unittest.TestCase):
    """A case with a fresh work folder, removed afterwards: a source folder
    and an output folder in it, and the place of a test archive."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="sfx-%s-" % type(self).__name__.lower())
        # A cleanup, not tearDown: cleanups a case adds later (a folder's
        # permissions given back) run before it.
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.source = os.path.join(self.work, "source")
        self.destination = os.path.join(self.work, "out")
        self.archive = os.path.join(self.work, "test.zip")
        os.makedirs(self.source)
        os.makedirs(self.destination)


def parse_options(*extra):
    """The options every suite takes, and the extra ones named (each with
    a value)."""
    parser = argparse.ArgumentParser()
    for name in ("--program", "--emulator", "--corpus") + extra:
        parser.add_argument(name)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("cases", nargs="*")
    return parser.parse_args()


def run_cases(test_class, options, module):
    """Lists the cases of test_class, or runs the named ones of module;
    returns the exit code for ctest (SKIP_CODE when every case skipped)."""
    if options.list:
        for name in unittest.TestLoader().getTestCaseNames(test_class):
            print(name[len("test_"):])
        return 0
    # Zip keeps local DOS times: the tools that make the archives and the
    # program under test all convert them in the same zone.
    os.environ["TZ"] = "UTC"
    suite = unittest.TestSuite(unittest.TestLoader().loadTestsFromName(c, module) for c in options.cases)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.skipped and result.testsRun == len(result.skipped):
        return SKIP_CODE
    return 0
