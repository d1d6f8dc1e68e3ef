#!/usr/bin/env python3
"""End-to-end tests of sfx-unpack: archives made by other tools at test time,
self-extractor layouts, the shared corpus, and damaged archives.

Run as: extraction_test.py --program PATH [--emulator PATH] [--corpus DIR]
[--mksfx PATH --stub PATH] CASE... where CASE is a test name such as
ExtractionTest.test_infozip_stored (see sfx_support/unpack_support.py).
"""

import binascii
import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402
import unpack_support as u  # noqa: E402

OPTIONS = None

CENTRAL_SIGNATURE = b"PK\x01\x02"


def to_program_path(path):
    return u.to_program_path(OPTIONS, path)


def run_unpack(archive, destination, password=None, extra=()):
    return u.run_unpack(OPTIONS, archive, destination, password, extra)


def tree(root):
    """{relative path: bytes, or None for a folder (named with a final /)}
    below root."""
    return {name if data is not None else name + "/": data for name, data in s.tree_listing(root).items()}


def make_source_tree(root, seed=1):
    """Folders, an empty folder, empty files, text and binary files of sizes
    around the 64 KiB buffers and the 32 KiB window."""
    rng = random.Random(seed)
    files = {
        "readme.txt": b"A plain text file.\r\nSecond line.\n",
        "empty.dat": b"",
        "docs/manual.txt": b"".join(b"Line %d of the manual, with some repeated text.\n" % i
                                    for i in range(4000)),
        "docs/deep/er/than/that.bin": bytes(rng.getrandbits(8) for _ in range(70000)),
        "docs/deep/zero.bin": bytes(65536),
        "data/one.bin": b"\x01",
        "data/window.bin": bytes(rng.getrandbits(3) for _ in range(32768 * 3 + 1)),
        "data/buffer.bin": bytes(rng.getrandbits(8) for _ in range(65535)),
        "data/empty/again.dat": b"",
        "data/repeats.bin": (b"abc" * 100000)[:250000],
    }
    s.write_files(root, files)
    os.makedirs(os.path.join(root, "empty folder"))
    # Times with odd seconds too; DOS keeps two-second steps.
    moment = 1300000001
    for i, name in enumerate(sorted(files)):
        os.utime(os.path.join(root, name), (moment + 7 * i, moment + 7 * i))
    return files


class ExtractionTest(u.WorkFolderCase):

    # ----------------------------------------------------------- helpers

    def tool(self, *command, cwd=None):
        subprocess.run(command, cwd=cwd or self.source, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def infozip(self, archive, *options, files=("."), cwd=None):
        self.tool("zip", "-q", "-r", *options, archive, *files, cwd=cwd)

    def assert_extracts(self, archive, password=None, expected_tree=None):
        code, out, err = run_unpack(archive, self.destination, password)
        self.assertEqual((code, err), (0, ""), out)
        self.assert_same_tree(expected_tree)
        return out

    def assert_same_tree(self, expected=None):
        expected = tree(self.source) if expected is None else expected
        self.assertEqual(sorted(tree(self.destination)), sorted(expected))
        for name, data in expected.items():
            got = tree(self.destination)[name]
            self.assertEqual(got, data, name)
        for name, data in expected.items():
            if data is None:
                continue
            source_time = os.stat(os.path.join(self.source, name)).st_mtime
            output_time = os.stat(os.path.join(self.destination, name)).st_mtime
            self.assertLessEqual(abs(source_time - output_time), 2.0, name)

    def assert_fails(self, archive, message, password=None, entry=None):
        """Exit 2 with the message on the first line of standard error and,
        when entry is given, that second line naming the entry and method."""
        code, out, err = run_unpack(archive, self.destination, password)
        self.assertEqual(code, 2, (out, err))
        lines = err.splitlines()
        if message is not None:
            self.assertEqual(lines[0], message, err)
        if entry is not None:
            self.assertEqual(lines[1:], [entry], err)
        return err

    def archive_path(self, name="test.zip"):
        return os.path.join(self.work, name)

    # ---------------------------------------------------- Info-ZIP zip

    def test_infozip_stored(self):
        make_source_tree(self.source)
        self.infozip(self.archive_path(), "-0")
        self.assert_extracts(self.archive_path())

    def test_infozip_deflate_fastest(self):
        make_source_tree(self.source)
        self.infozip(self.archive_path(), "-1")
        self.assert_extracts(self.archive_path())

    def test_infozip_deflate_best(self):
        make_source_tree(self.source)
        self.infozip(self.archive_path(), "-9")
        self.assert_extracts(self.archive_path())

    def test_infozip_encrypted_stored(self):
        make_source_tree(self.source)
        self.infozip(self.archive_path(), "-0", "-P", "s3cret pass")
        self.assert_extracts(self.archive_path(), password="s3cret pass")

    def test_infozip_encrypted_deflated(self):
        make_source_tree(self.source)
        self.infozip(self.archive_path(), "-9", "-P", "s3cret pass")
        self.assert_extracts(self.archive_path(), password="s3cret pass")

    def test_infozip_mixed_encrypted_and_plain(self):
        make_source_tree(self.source)
        self.infozip(self.archive_path(), "-P", "pw", files=("docs", "readme.txt"))
        self.infozip(self.archive_path(), files=("data", "empty.dat", "empty folder"))
        names = zipfile.ZipFile(self.archive_path()).infolist()
        self.assertTrue(any(i.flag_bits & 1 for i in names))
        self.assertTrue(any(not i.flag_bits & 1 for i in names if not i.filename.endswith("/")))
        self.assert_extracts(self.archive_path(), password="pw")

    # ------------------------------------------------ Python's zipfile

    def test_python_zipfile(self):
        files = make_source_tree(self.source)
        with zipfile.ZipFile(self.archive_path(), "w") as z:
            for folder in ("docs/", "docs/deep/", "data/", "empty folder/"):
                z.write(os.path.join(self.source, folder), folder)
            for i, name in enumerate(sorted(files)):
                method = zipfile.ZIP_DEFLATED if i % 2 else zipfile.ZIP_STORED
                z.write(os.path.join(self.source, name), name, compress_type=method)
        self.assert_extracts(self.archive_path())

    def test_python_zipfile_streamed_with_data_descriptors(self):
        files = make_source_tree(self.source)
        with open(self.archive_path(), "wb") as raw:
            class Unseekable:
                def write(self, b):
                    return raw.write(b)

                def flush(self):
                    raw.flush()
            with zipfile.ZipFile(Unseekable(), "w", zipfile.ZIP_DEFLATED) as z:
                for name in sorted(files):
                    info = zipfile.ZipInfo.from_file(os.path.join(self.source, name), name)
                    info.compress_type = zipfile.ZIP_DEFLATED
                    with open(os.path.join(self.source, name), "rb") as f, z.open(info, "w") as w:
                        w.write(f.read())
        self.assertTrue(all(i.flag_bits & 8 for i in zipfile.ZipFile(self.archive_path()).infolist()))
        shutil.rmtree(os.path.join(self.source, "empty folder"))
        self.assert_extracts(self.archive_path())

    # ------------------------------------------------------------ 7-Zip

    def test_7z_deflate(self):
        make_source_tree(self.source)
        self.tool("7z", "a", "-tzip", "-mm=Deflate", "-mx=9", self.archive_path(), ".")
        self.assert_extracts(self.archive_path())

    def deflate64(self, level):
        """The source tree, with a file of repeats 32 to 64 KiB back and runs
        longer than the window, in Deflate64 at that level: every entry of
        the archive is method 9 but those 7-Zip stores (random data)."""
        make_source_tree(self.source)
        rng = random.Random(level)
        far = bytes(rng.getrandbits(8) for _ in range(40000))
        with open(os.path.join(self.source, "data", "far.bin"), "wb") as f:
            f.write(far + far[:20000] + bytes(70000) + far[5000:30000] + b"z" * 200000)
        self.tool("7z", "a", "-tzip", "-mm=Deflate64", "-mx=%d" % level, self.archive_path(), ".")
        with open(self.archive_path(), "rb") as f:
            methods = {e["name"]: e["method"] for e in u.zip_entries(f.read()) if e["size"] > 0}
        self.assertEqual(methods["data/far.bin"], 9)
        self.assertLessEqual(set(methods.values()), {0, 9})
        self.assert_extracts(self.archive_path())

    def test_7z_deflate64_fastest(self):
        self.deflate64(1)

    def test_7z_deflate64_normal(self):
        self.deflate64(5)

    def test_7z_deflate64_best(self):
        self.deflate64(9)

    def test_7z_zipcrypto(self):
        make_source_tree(self.source)
        self.tool("7z", "a", "-tzip", "-mem=ZipCrypto", "-pZip Crypto", self.archive_path(), ".")
        self.assert_extracts(self.archive_path(), password="Zip Crypto")

    # ------------------------------------------- self-extractor layouts

    def make_sfx(self, adjust):
        make_source_tree(self.source)
        plain = self.archive_path("plain.zip")
        self.infozip(plain, "-9")
        sfx = self.archive_path("program.exe")
        rng = random.Random(5)
        junk = bytes(rng.getrandbits(8) for _ in range(512 * 37))
        with open(sfx, "wb") as f, open(plain, "rb") as z:
            f.write(junk + s.MARKER + z.read())
        if adjust:
            self.tool("zip", "-q", "-A", sfx)
        return sfx

    def test_embedded_offsets_from_archive_start(self):
        self.assert_extracts(self.make_sfx(adjust=False))

    def test_embedded_offsets_adjusted_by_zip_A(self):
        sfx = self.make_sfx(adjust=True)
        with open(sfx, "rb") as f:
            data = f.read()
        end = data.rindex(u.END_SIGNATURE)
        directory = struct.unpack_from("<I", data, end + 16)[0]
        self.assertEqual(data[directory:directory + 4], CENTRAL_SIGNATURE)  # counts from file start
        self.assert_extracts(sfx)

    def test_self_extractor_made_by_mksfx(self):
        if not OPTIONS.mksfx or not OPTIONS.stub:
            self.skipTest("mksfx or the stub is not built")
        make_source_tree(self.source)
        plain = self.archive_path("plain.zip")
        self.infozip(plain, "-9")
        sfx = self.archive_path("setup.exe")
        command = ([OPTIONS.emulator] if OPTIONS.emulator else []) + [
            OPTIONS.mksfx, "--stub", to_program_path(OPTIONS.stub), to_program_path(plain),
            to_program_path(sfx)]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, timeout=300)
        with open(sfx, "rb") as f:
            image = f.read()
        # The stub holds its own copy of the marker, never at a boundary:
        # the one marker at a boundary anywhere in the file is mksfx's.
        aligned = [p for p in range(0, len(image), 512) if image[p:p + 32] == s.MARKER]
        self.assertEqual(len(aligned), 1)
        self.assert_extracts(sfx)

    # ----------------------------------------------------------- corpus

    def corpus(self, name):
        path = os.path.join(OPTIONS.corpus or "", name)
        if not OPTIONS.corpus or not os.path.isfile(path):
            self.skipTest("corpus archive %s not found in %s" % (name, OPTIONS.corpus))
        return path

    def check_corpus(self, name):
        path = self.corpus(name)
        code, out, err = run_unpack(path, self.destination)
        self.assertEqual((code, err), (0, ""), out)
        output = {k: v for k, v in tree(self.destination).items() if v is not None}
        rows = [r for r in u.manifest_rows(OPTIONS.corpus, name) if not r["entry"].endswith("/")]
        self.assertEqual(len(output), len(rows), sorted(output))
        unmatched = dict(output)
        for row in rows:
            crc = int(row["crc32"], 16)
            size = int(row["size"])
            candidates = [row["entry"]] if row["entry"].isascii() else list(unmatched)
            match = None
            for candidate in candidates:
                data = unmatched.get(candidate)
                if data is not None and len(data) == size and binascii.crc32(data) == crc:
                    match = candidate
                    break
            self.assertIsNotNone(match, row["entry"])
            if row["sha256"] != "-":
                self.assertEqual(hashlib.sha256(unmatched[match]).hexdigest(), row["sha256"], row["entry"])
            del unmatched[match]

    def test_corpus_PKZ204EN(self):
        self.check_corpus("PKZ204EN.ZIP")

    def test_corpus_PKZ204E0(self):
        self.check_corpus("PKZ204E0.ZIP")

    def test_corpus_test_winzip(self):
        self.check_corpus("test-winzip.zip")

    def test_corpus_bla_stored_dd(self):
        self.check_corpus("bla-stored-dd.zip")

    def test_corpus_moby_is_refused(self):
        path = self.corpus("moby.zip")
        self.assert_fails(path, "Unsupported method exception: unsupported compression method in zip reader.")
        self.assertEqual(tree(self.destination), {})

    # --------------------------------------------------------- failures

    def small_archive(self, options=("-0",), password=None):
        """first.txt, then second.bin (the one tests damage), then third.txt."""
        with open(os.path.join(self.source, "first.txt"), "wb") as f:
            f.write(b"first file\n")
        with open(os.path.join(self.source, "second.bin"), "wb") as f:
            f.write(b"".join(b"record %06d\n" % i for i in range(20000)))
        with open(os.path.join(self.source, "third.txt"), "wb") as f:
            f.write(b"third file\n")
        extra = ("-P", password) if password else ()
        self.tool("zip", "-q", *options, *extra, self.archive_path(), "first.txt", "second.bin", "third.txt")
        with open(self.archive_path(), "rb") as f:
            return bytearray(f.read())

    def write_archive(self, data, name="damaged.zip"):
        path = self.archive_path(name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def assert_only_first_written(self):
        self.assertEqual(sorted(tree(self.destination)), ["first.txt"])

    def test_altered_stored_byte(self):
        data = self.small_archive(("-0",))
        data[u.zip_entries(data)[1]["data"] + 5000] ^= 0x04
        self.assert_fails(self.write_archive(data), "Bad data exception: CRC mismatch in zip reader; data is invalid.",
                          entry="entry second.bin, method 0 (stored)")
        self.assert_only_first_written()

    def test_altered_deflated_byte(self):
        data = self.small_archive(("-9",))
        start = u.zip_entries(data)[1]["data"]
        data[start + 40] ^= 0x10
        err = self.assert_fails(self.write_archive(data), None, entry="entry second.bin, method 8 (deflated)")
        self.assertRegex(err.splitlines()[0], r"^.* exception: .*\.$")
        self.assert_only_first_written()

    def encrypted_archive_refusing(self, wrong, options):
        """A small encrypted archive whose first entry's check byte tells the
        wrong password apart, made again until it does."""
        for _ in range(20):
            if os.path.exists(self.archive_path()):
                os.remove(self.archive_path())
            self.small_archive(options, password="right")
            if s.check_byte_refuses(self.archive_path(), wrong):
                return self.archive_path()
        self.fail("no archive refused the wrong password")

    def test_wrong_password(self):
        archive = self.encrypted_archive_refusing("wrong", ("-0",))
        self.assert_fails(archive, "format exception: bad password in format::zip::EncryptionHeader::read().",
                          password="wrong")
        self.assertEqual(tree(self.destination), {})

    def test_no_password_for_encrypted_entries(self):
        archive = self.encrypted_archive_refusing("", ("-9",))
        self.assert_fails(archive, "format exception: bad password in format::zip::EncryptionHeader::read().")
        self.assertEqual(tree(self.destination), {})

    def test_multi_part_end_record(self):
        data = self.small_archive()
        end = data.rindex(u.END_SIGNATURE)
        struct.pack_into("<H", data, end + 4, 1)
        self.assert_fails(self.write_archive(data),
                          "Unsupported format exception: expansion of segmented multi-part archives not supported by zip reader.")
        self.assertEqual(tree(self.destination), {})

    def refuse_method(self, method, name):
        # The refusal says which entry and which method.
        data = self.small_archive()
        third = u.zip_entries(data)[2]
        struct.pack_into("<H", data, third["central"] + 10, method)
        struct.pack_into("<H", data, third["local"] + 8, method)
        self.assert_fails(self.write_archive(data),
                          "Unsupported method exception: unsupported compression method in zip reader.",
                          entry="entry %s, method %d (%s)" % (third["name"], method, name))
        self.assertEqual(tree(self.destination), {})

    def test_method_7_refused(self):
        self.refuse_method(7, "tokenized")

    def test_method_10_refused(self):
        self.refuse_method(10, "PKWARE DCL imploded")

    def test_method_12_refused(self):
        self.refuse_method(12, "bzip2")

    def test_method_14_refused(self):
        self.refuse_method(14, "LZMA")

    def test_version_needed_above_45_refused(self):
        data = self.small_archive()
        struct.pack_into("<H", data, u.zip_entries(data)[2]["central"] + 6, 46)
        self.assert_fails(self.write_archive(data),
                          "Unsupported method exception: unsupported compression method in zip reader.")
        self.assertEqual(tree(self.destination), {})

    def test_truncated_at_many_offsets(self):
        data = bytes(self.small_archive(("-9",)))
        rng = random.Random(3)
        cuts = sorted(set([0, 1, 4, 21, 22, 29, 30, 31, len(data) - 1, len(data) - 21, len(data) - 22,
                           len(data) - 23] + [rng.randrange(len(data)) for _ in range(30)]))
        for cut in cuts:
            with self.subTest(cut=cut):
                shutil.rmtree(self.destination)
                os.makedirs(self.destination)
                code, out, err = run_unpack(self.write_archive(data[:cut]), self.destination)
                self.assertEqual(code, 2, (cut, out, err))
                self.assertRegex(err, r"^.* exception: .*\.\n$")

    def test_central_directory_cut_out_of_an_sfx_layout(self):
        # The data is complete but the directory and end record are junk.
        data = self.small_archive(("-9",))
        directory = u.zip_entries(data)[0]["central"]
        data[directory:] = bytes(len(data) - directory)
        self.assert_fails(self.write_archive(data),
                          "Bad format exception: cannot locate the central directory in zip reader.")

    def test_existing_files_and_folders_are_never_overwritten(self):
        make_source_tree(self.source)
        self.infozip(self.archive_path(), "-9")
        os.makedirs(os.path.join(self.destination, "docs"))
        with open(os.path.join(self.destination, "readme.txt"), "wb") as f:
            f.write(b"mine")
        with open(os.path.join(self.destination, "docs", "keep.txt"), "wb") as f:
            f.write(b"mine too")
        code, out, err = run_unpack(self.archive_path(), self.destination)
        self.assertEqual((code, err), (0, ""))
        result = tree(self.destination)
        self.assertEqual(result["readme.txt"], b"mine")
        self.assertEqual(result["docs/keep.txt"], b"mine too")
        self.assertEqual(sorted(k for k in result if k.startswith("docs/")), ["docs/", "docs/keep.txt"])
        source = tree(self.source)
        self.assertEqual(result["readme_1.txt"], source["readme.txt"])
        for name, content in source.items():
            if name.startswith("docs/"):
                self.assertEqual(result["docs_1/" + name[len("docs/"):]], content, name)
        self.assertIn("renamed to ", out)
        self.assertIn("readme_1.txt", out)

    def test_entry_names_that_climb_stay_inside_the_destination(self):
        # Some names read ".." only once the characters that cannot stand in
        # a name (and, on Windows, colons) are taken out.
        names = ["../e1.txt", ".?./e2.txt", "?../e3.txt", "a/..*/..|/e4.txt", "..:/e5.txt",
                 ".\x01./e6.txt"]
        with zipfile.ZipFile(self.archive_path(), "w") as z:
            for name in names:
                z.writestr(zipfile.ZipInfo(name, (2011, 3, 13, 7, 6, 42)), name.encode())
        code, out, err = run_unpack(self.archive_path(), self.destination)
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(sorted(os.listdir(self.work)), ["out", "source", "test.zip"])
        written = tree(self.destination)
        for name in names:
            self.assertIn(name.encode(), written.values(), name)

    def test_second_run_makes_numbered_variants(self):
        make_source_tree(self.source)
        self.infozip(self.archive_path(), "-1")
        self.assert_extracts(self.archive_path())
        code, out, err = run_unpack(self.archive_path(), self.destination)
        self.assertEqual((code, err), (0, ""))
        result = tree(self.destination)
        self.assertEqual(result["readme_1.txt"], result["readme.txt"])
        self.assertEqual(result["data_1/one.bin"], b"\x01")

    # ------------------------------------------------------ the program

    def test_help(self):
        command = ([OPTIONS.emulator] if OPTIONS.emulator else []) + [OPTIONS.program, "--help"]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"sfx-unpack [--password-stdin] [--jobs N] ARCHIVE [DEST]", result.stdout)

    def test_missing_archive(self):
        missing = os.path.join(self.work, "missing.zip")
        err = self.assert_fails(missing, None)
        # The system's reason follows, in Wine's words under Wine (Windows
        # says "The system cannot find the file specified.").
        reason = "File not found." if OPTIONS.emulator else "No such file or directory"
        self.assertEqual(err, "Input exception: io::File::open() cannot open %s.\n%s\n" % (to_program_path(missing), reason))

    def test_prints_each_output_path(self):
        make_source_tree(self.source)
        self.infozip(self.archive_path(), "-1")
        out = self.assert_extracts(self.archive_path())
        lines = out.splitlines()
        self.assertEqual(len(lines), sum(1 for v in tree(self.source).values() if v is not None))
        self.assertTrue(any(line.endswith("manual.txt") for line in lines))


def main():
    global OPTIONS
    OPTIONS = u.parse_options("--mksfx", "--stub")
    return u.run_cases(ExtractionTest, OPTIONS, sys.modules[__name__])


if __name__ == "__main__":
    sys.exit(main())
