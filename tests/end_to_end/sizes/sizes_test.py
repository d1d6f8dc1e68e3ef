#!/usr/bin/env python3
"""End-to-end tests of sizes and times: size lies, overlapping entries,
Zip64 archives made at test time by Info-ZIP zip, Python's zipfile and
7-Zip, modification times from extra fields, and a file beyond 4 GiB,
extracted by sfx-unpack natively and under Wine.

Run as: sizes_test.py --program PATH [--emulator PATH] [--corpus DIR]
[--large-archive PATH [--mksfx PATH --stub PATH]] CASE...
(see sfx_support/unpack_support.py).
"""

import calendar
import fcntl
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402
import terminal  # noqa: E402
import unpack_support as u  # noqa: E402

OPTIONS = None

SIZE_MISMATCH = "Bad data exception: size mismatch in zip reader; data is invalid.\n"
CRC_MISMATCH = "Bad data exception: CRC mismatch in zip reader; data is invalid.\n"
LARGE_SIZE = (9 << 30) // 2  # 4.5 GiB
METHOD_NAMES = {0: "stored", 1: "shrunk", 2: "reduced", 3: "reduced", 4: "reduced", 5: "reduced", 6: "imploded",
                8: "deflated"}


def files_of(root):
    return {name: data for name, data in s.tree_listing(root).items() if data is not None}


def make_files(root, files, moment=None):
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        if moment is not None:
            os.utime(path, (moment, moment))


def sample_files():
    return {"a.txt": b"first file\n" * 50, "sub/b.bin": bytes(range(256)) * 40, "sub/deeper/c.txt": b"c"}


class SizesTest(u.WorkFolderCase):

    def tool(self, *command, env=None):
        subprocess.run(command, cwd=self.source, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=env)

    def extract(self, archive=None):
        code, out, err = u.run_unpack(OPTIONS, archive or self.archive, self.destination)
        self.assertEqual((code, err), (0, ""), out)
        return out

    def assert_fails(self, archive, message):
        code, out, err = u.run_unpack(OPTIONS, archive, self.destination)
        self.assertEqual(code, 2, (out, err))
        self.assertEqual(err.splitlines()[0] + "\n", message, err)
        return err

    # ------------------------------------------------------- size lies

    def lie_about_size(self, name, info, data, declared, expected_messages):
        """A one-entry archive whose headers both declare `declared` bytes,
        with the CRC-32 of the real data: extraction fails with one of the
        messages, no file stays."""
        lied = os.path.join(self.work, name + ".zip")
        original = info.file_size
        info.file_size = declared
        try:
            s.compose_zip(lied, [(name, info, data)])
        finally:
            info.file_size = original
        with self.subTest(entry=name, declared=declared):
            shutil.rmtree(self.destination)
            os.makedirs(self.destination)
            code, out, err = u.run_unpack(OPTIONS, lied, self.destination)
            self.assertEqual(code, 2, (out, err))
            self.assertIn(err.splitlines()[0] + "\n", expected_messages)
            self.assertEqual(err.splitlines()[1:], ["entry %s, method %d (%s)" % (
                name, info.compress_type, METHOD_NAMES[info.compress_type])], err)
            self.assertEqual(s.tree_listing(self.destination), {})

    def test_size_lies(self):
        # Declared smaller and larger, for stored, deflated and each legacy
        # method.  Unreduce and Explode decode up to the declared size
        # (their data has no end): a smaller one shows as a match that
        # passes it, or else in the CRC-32.
        with zipfile.ZipFile(self.archive, "w") as z:
            z.writestr("stored.txt", b"stored data " * 100, compress_type=zipfile.ZIP_STORED)
            z.writestr("deflated.txt", b"deflated data " * 1000, compress_type=zipfile.ZIP_DEFLATED)
        entries = [(info.filename, info, data) for info, data in s.raw_entries(self.archive)]
        if OPTIONS.corpus and os.path.isfile(os.path.join(OPTIONS.corpus, "manifest.tsv")):
            for source, entry, name in s.LEGACY_ENTRIES:
                for info, data in s.raw_entries(os.path.join(OPTIONS.corpus, source)):
                    if info.filename == entry:
                        entries.append((name.replace("/", "_"), info, data))
        self.assertGreaterEqual(len(entries), 2)
        for name, info, data in entries:
            end_by_size = info.compress_type in (2, 3, 4, 5, 6)
            self.lie_about_size(name, info, data, info.file_size - 7,
                                (SIZE_MISMATCH, CRC_MISMATCH) if end_by_size else (SIZE_MISMATCH,))
            self.lie_about_size(name, info, data, info.file_size + 1000, (SIZE_MISMATCH,))

    def test_bomb_declaring_five_bytes(self):
        # 1 MiB of deflated zeros declared as 5 bytes in both headers.
        data = bytes(1 << 20)
        packed = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = packed.compress(data) + packed.flush()
        info = zipfile.ZipInfo("bomb.bin", (2020, 1, 2, 3, 4, 6))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.extract_version = 20
        info.CRC = zlib.crc32(data)
        info.file_size = 5
        s.compose_zip(self.archive, [("bomb.bin", info, packed)])
        self.assert_fails(self.archive, SIZE_MISMATCH)
        self.assertEqual(s.tree_listing(self.destination), {})

    def test_entries_sharing_one_stream_are_refused(self):
        # Many directory entries pointing at one deflated entry's data.
        with zipfile.ZipFile(self.archive, "w") as z:
            z.writestr("first.txt", b"nothing before me")
            z.writestr("shared.bin", bytes(1 << 16), compress_type=zipfile.ZIP_DEFLATED)
        data = open(self.archive, "rb").read()
        entries = u.zip_entries(data)
        end = data.rindex(u.END_SIGNATURE)
        shared = data[entries[1]["central"]:end]
        copies = [shared.replace(b"shared.bin", b"copy%04d.b" % i) for i in range(1000)]
        directory = data[entries[0]["central"]:entries[1]["central"]] + shared + b"".join(copies)
        count = 2 + len(copies)
        start = entries[0]["central"]
        tail = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, count, count, len(directory), start, 0)
        open(self.archive, "wb").write(data[:start] + directory + tail)
        self.assert_fails(self.archive, "Bad data exception: overlapping entries in zip reader; data is invalid.\n")
        self.assertEqual(s.tree_listing(self.destination), {})

    # ------------------------------------------------------------ Zip64

    def test_infozip_forced_zip64(self):
        # zip -fz: a Zip64 end record and locator, central 0x0001 blocks.
        make_files(self.source, sample_files())
        self.tool("zip", "-q", "-r", "-fz", self.archive, ".")
        data = open(self.archive, "rb").read()
        self.assertIn(b"PK\x06\x06", data)
        self.extract()
        self.assertEqual(files_of(self.destination), sample_files())

    def test_python_force_zip64(self):
        # Only the local headers have 0xFFFFFFFF sizes and a 0x0001 block.
        with zipfile.ZipFile(self.archive, "w", compression=zipfile.ZIP_DEFLATED) as z:
            for name, content in sample_files().items():
                with z.open(name, "w", force_zip64=True) as entry:
                    entry.write(content)
        self.extract()
        self.assertEqual(files_of(self.destination), sample_files())

    def test_7z_more_than_65535_entries(self):
        # 7-Zip uses Zip64 only when it must: 70,000 entries.
        count = 70000
        for i in range(0, count, 1000):
            folder = os.path.join(self.source, "f%02d" % (i // 1000))
            os.makedirs(folder)
            for j in range(1000):
                open(os.path.join(folder, "%05d" % (i + j)), "wb").close()
        self.tool("7z", "a", "-tzip", "-mx=0", "-bd", self.archive, ".")
        self.assertIn(b"PK\x06\x06", open(self.archive, "rb").read())
        self.extract()
        self.assertEqual(sum(len(names) for _, _, names in os.walk(self.destination)), count)

    def test_file_beyond_4_gib(self):
        # 4.5 GiB of repeated data in one deflated entry, and the progress
        # of the Linux stub moving evenly to 100 although 4.5 GiB wraps 32
        # bits.  The output is deleted at once.
        if not OPTIONS.large_archive:
            self.skipTest("large files are extracted by the release builds only")
        free = shutil.disk_usage(self.work).free
        if free < LARGE_SIZE + (1 << 30):
            self.skipTest("%d bytes free, %d needed" % (free, LARGE_SIZE + (1 << 30)))
        archive = large_archive(OPTIONS.large_archive)
        try:
            self.extract(archive)
            output = os.path.join(self.destination, "large.bin")
            self.assertEqual(os.path.getsize(output), LARGE_SIZE)
        finally:
            shutil.rmtree(self.destination, ignore_errors=True)
        if OPTIONS.mksfx and not OPTIONS.emulator:
            self.check_stub_progress(archive)

    def check_stub_progress(self, archive):
        sfx = os.path.join(self.work, "large.run")
        subprocess.run([OPTIONS.mksfx, "--stub", OPTIONS.stub, "--no-confirmation", "--no-destination-dialog",
                        archive, sfx], check=True, stdout=subprocess.DEVNULL)
        os.makedirs(self.destination, exist_ok=True)
        try:
            run = terminal.Terminal(sfx, [], self.destination)
            code = run.wait(timeout=900)
            text = run.output.decode("utf-8", "replace")
        finally:
            shutil.rmtree(self.destination, ignore_errors=True)
        self.assertEqual(code, 0, text[-500:])
        shown = [int(p) for p in re.findall(r"\] +(\d+)%", text)]
        self.assertTrue(shown, text[-500:])
        self.assertEqual(shown, sorted(shown), shown)
        self.assertEqual(shown[-1], 100)
        self.assertGreater(len(set(shown)), 20)

    # ------------------------------------------------------------ times

    def check_times(self, make):
        # Made in Tokyo, extracted in UTC (run_cases sets TZ=UTC): the DOS
        # time would be nine hours off, the extra field's UTC time is not.
        moment = calendar.timegm((2011, 3, 13, 7, 6, 43))
        make_files(self.source, sample_files(), moment)
        make(dict(os.environ, TZ="Asia/Tokyo"))
        self.extract()
        for name in sample_files():
            self.assertEqual(os.stat(os.path.join(self.destination, name)).st_mtime, moment, name)

    def test_infozip_extended_timestamp_across_time_zones(self):
        self.check_times(lambda env: self.tool("zip", "-q", "-r", self.archive, ".", env=env))

    def test_7z_ntfs_times_across_time_zones(self):
        self.check_times(lambda env: self.tool("7z", "a", "-tzip", "-bd", self.archive, ".", env=env))


def large_archive(path):
    """The archive of one 4.5 GiB deflated entry of repeated data, made once
    below the build folder and kept for every build's run."""
    with open(path + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(path):
            block = bytes(range(256)) * 4096  # 1 MiB
            with zipfile.ZipFile(path + ".part", "w", compression=zipfile.ZIP_DEFLATED, compresslevel=1) as z:
                with z.open("large.bin", "w", force_zip64=True) as entry:
                    for _ in range(LARGE_SIZE // len(block)):
                        entry.write(block)
            os.replace(path + ".part", path)
    return path


def main():
    global OPTIONS
    OPTIONS = u.parse_options("--large-archive", "--mksfx", "--stub")
    return u.run_cases(SizesTest, OPTIONS, sys.modules[__name__])


if __name__ == "__main__":
    sys.exit(main())
