#!/usr/bin/env python3
"""End-to-end tests of the legacy methods (shrunk, reduced, imploded) through
sfx-unpack: every entry of the real archives of the corpus that use them
extracts with the CRC-32 and SHA-256 the manifest gives, and damaged legacy
entries fail with an exception of the family, leaving no partial file.

Run as: legacy_test.py --program PATH [--emulator PATH] --corpus DIR CASE...
where CASE is a test name such as LegacyTest.test_corpus_PKZ110 (see
sfx_support/unpack_support.py).
"""

import binascii
import hashlib
import os
import random
import shutil
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402
import unpack_support as u  # noqa: E402

OPTIONS = None

# The archives whose shrunk, reduced and imploded entries are checked.
CORPUS = {
    "PKZ80B1": "PKZ80B1.ZIP",
    "PKZ80B2": "PKZ80B2.ZIP",
    "PKZ80B3": "PKZ80B3.ZIP",
    "PKZ80B4": "PKZ80B4.ZIP",
    "PKZ110": "PKZ110.ZIP",
    "PKZ110ES": "PKZ110ES.ZIP",
    "SHRUNK": "SHRUNK.ZIP",
    "imploding_4Kdict_2trees": "imploding-4Kdict-2trees.zip",
    "imploding_8Kdict_3trees": "imploding-8Kdict-3trees.zip",
    "lorem_ipsum_implode": "lorem-ipsum-implode.zip",
    "HWREDUCE": "HWREDUCE.ZIP",
    "HWSHRINK": "HWSHRINK.ZIP",
    "zip2_implode": "zip2-implode.zip",
    "zip2_reduce": "zip2-reduce.zip",
    "zip2_shrink": "zip2-shrink.zip",
}


def run_unpack(archive, destination, password=None):
    return u.run_unpack(OPTIONS, archive, destination, password)


def files_below(root):
    """{relative path: bytes} of the files below root."""
    return {name: data for name, data in s.tree_listing(root).items() if data is not None}


def manifest(archive):
    return u.manifest_rows(OPTIONS.corpus, archive)


def encrypt_archive(data, password, rng):
    """The archive with every file entry encrypted: a 12-byte encryption
    header (ending in the CRC-32's high byte) before each entry's data, flag
    bit 0 set, sizes and offsets moved to suit."""
    out = bytearray()
    central = bytearray()
    listed = u.zip_entries(data)
    for entry in listed:
        local = entry["local"]
        header = bytearray(data[local:entry["data"]])
        body = bytes(data[entry["data"]:entry["data"] + entry["compressed"]])
        crc, = struct.unpack_from("<I", header, 14)
        flags, = struct.unpack_from("<H", header, 6)
        struct.pack_into("<H", header, 6, flags | 1)
        struct.pack_into("<I", header, 18, entry["compressed"] + 12)
        cipher = s.TraditionalCipher(password.encode())
        prefix = bytes(rng.randrange(256) for _ in range(11)) + bytes([crc >> 24])
        offset = len(out)
        out += header + cipher.encrypt(prefix + body)
        at = entry["central"]
        n, e, c = struct.unpack_from("<HHH", data, at + 28)
        record = bytearray(data[at:at + 46 + n + e + c])
        struct.pack_into("<H", record, 8, flags | 1)
        struct.pack_into("<I", record, 20, entry["compressed"] + 12)
        struct.pack_into("<I", record, 42, offset)
        central += record
    end = bytearray(data[data.rindex(u.END_SIGNATURE):])
    struct.pack_into("<II", end, 12, len(central), len(out))
    return bytes(out + central + end)


def method_family(method):
    return {1: "shrunk", 6: "imploded"}.get(method, "reduced" if 2 <= method <= 5 else None)


class LegacyTest(u.WorkFolderCase):

    def setUp(self):
        if not OPTIONS.corpus or not os.path.isfile(os.path.join(OPTIONS.corpus, "manifest.tsv")):
            self.skipTest("corpus not found in %s" % OPTIONS.corpus)
        super().setUp()

    def read_corpus(self, name):
        with open(os.path.join(OPTIONS.corpus, name), "rb") as f:
            return bytearray(f.read())

    # ----------------------------------------------------------- corpus

    def check_corpus(self, name):
        """Every entry extracts; the legacy ones are checked against the
        manifest's CRC-32 and SHA-256, the others by their CRC-32."""
        code, out, err = run_unpack(os.path.join(OPTIONS.corpus, name), self.destination)
        self.assertEqual((code, err), (0, ""), out)
        output = files_below(self.destination)
        rows = manifest(name)
        self.assertEqual(sorted(output), sorted(r["entry"] for r in rows))
        legacy = 0
        for row in rows:
            data = output[row["entry"]]
            self.assertEqual(len(data), int(row["size"]), row["entry"])
            self.assertEqual(binascii.crc32(data), int(row["crc32"], 16), row["entry"])
            if row["sha256"] != "-":
                self.assertEqual(hashlib.sha256(data).hexdigest(), row["sha256"], row["entry"])
            legacy += row["method"].split("-")[0] in ("shrunk", "reduced", "imploded")
        self.assertGreater(legacy, 0)

    def test_encrypted_legacy_entries(self):
        """The entries of each method, encrypted: the cipher header is left
        out of the shrunk data's size, and the decoders read their data
        through the decrypting input."""
        rng = random.Random(5)
        for name in ("PKZ110.ZIP", "PKZ80B1.ZIP", "HWREDUCE.ZIP", "HWSHRINK.ZIP"):
            with self.subTest(archive=name):
                shutil.rmtree(self.destination)
                os.makedirs(self.destination)
                path = os.path.join(self.work, "encrypted.zip")
                with open(path, "wb") as f:
                    f.write(encrypt_archive(self.read_corpus(name), "Sesam", rng))
                code, out, err = run_unpack(path, self.destination, password="Sesam")
                self.assertEqual((code, err), (0, ""), out)
                output = files_below(self.destination)
                for row in manifest(name):
                    data = output[row["entry"]]
                    self.assertEqual(binascii.crc32(data), int(row["crc32"], 16), row["entry"])
                    self.assertEqual(len(data), int(row["size"]), row["entry"])
        shutil.rmtree(self.destination)
        os.makedirs(self.destination)
        code, out, err = run_unpack(path, self.destination, password="sesam")
        self.assertEqual(code, 2, (out, err))

    # ------------------------------------------------------ damaged data

    def damage(self, archive, family, change, must_fail=True):
        """Applies change(data, entry) to the first entry of the method family
        whose data is long enough, writes the archive and runs it.  The run
        must fail with an exception of the family and remove the damaged
        file; unless must_fail, it may instead succeed, when the change left
        the expanded bytes as they were (a match may take the same bytes
        from another distance), which the CRC-32 check then confirms."""
        data = self.read_corpus(archive)
        for entry in u.zip_entries(data):
            if method_family(entry["method"]) == family and entry["compressed"] >= 64:
                break
        else:
            self.fail("no %s entry in %s" % (family, archive))
        change(data, entry)
        path = os.path.join(self.work, "damaged.zip")
        with open(path, "wb") as f:
            f.write(data)
        code, out, err = run_unpack(path, self.destination)
        if code == 0 and not must_fail:
            row = [r for r in manifest(archive) if r["entry"] == entry["name"]][0]
            output = files_below(self.destination)[entry["name"]]
            self.assertEqual(binascii.crc32(output), int(row["crc32"], 16))
            self.assertEqual(len(output), int(row["size"]))
            return err
        self.assertEqual(code, 2, (out, err))
        # The failure, and the entry it came at.
        self.assertRegex(err, r"^[A-Za-z ]+ exception: .*\.\nentry .*, method \d+ \(\w+\)\n$")
        self.assertNotIn(entry["name"], files_below(self.destination))
        return err

    def check_damage(self, archive, family):
        """Altered bytes and cut-short data, at several places: each run ends
        in an exception of the family and removes the damaged file."""
        rng = random.Random(archive)

        def flip(data, entry):
            at = entry["data"] + rng.randrange(entry["compressed"] // 2, entry["compressed"])
            data[at] ^= 1 << rng.randrange(8)

        def zero_tail(data, entry):
            start = entry["data"] + entry["compressed"] // 2
            data[start:entry["data"] + entry["compressed"]] = bytes(entry["compressed"] - entry["compressed"] // 2)

        def cut_short(data, entry):
            # Shrunk data is read for its compressed size, the others for
            # their expanded size: shrink the one or grow the other.
            if family == "shrunk":
                for at in (entry["local"] + 18, entry["central"] + 20):
                    struct.pack_into("<I", data, at, entry["compressed"] // 2)
            else:
                for at in (entry["local"] + 22, entry["central"] + 24):
                    struct.pack_into("<I", data, at, entry["size"] + 100000)

        for change in [flip] * 8 + [zero_tail, cut_short]:
            with self.subTest(change=change.__name__):
                shutil.rmtree(self.destination)
                os.makedirs(self.destination)
                self.damage(archive, family, change, must_fail=change is not flip)

    def test_damaged_shrunk_entry(self):
        self.check_damage("HWSHRINK.ZIP", "shrunk")

    def test_damaged_reduced_entry(self):
        self.check_damage("PKZ80B2.ZIP", "reduced")

    def test_damaged_imploded_entry(self):
        self.check_damage("PKZ110.ZIP", "imploded")

    def test_bad_imploded_tree_is_reported(self):
        def bad_tree(data, entry):
            # The first tree description's count byte: 0 leaves one run of at
            # most 16 codes, too few for any tree.
            data[entry["data"]] = 0
        err = self.damage("lorem-ipsum-implode.zip", "imploded", bad_tree)
        self.assertEqual(err.splitlines()[0], "ImplodeDecompressor exception: bad literal tree.")


def add_corpus_tests():
    for case, archive in CORPUS.items():
        setattr(LegacyTest, "test_corpus_" + case, lambda self, a=archive: self.check_corpus(a))


add_corpus_tests()


def main():
    global OPTIONS
    OPTIONS = u.parse_options()
    return u.run_cases(LegacyTest, OPTIONS, sys.modules[__name__])


if __name__ == "__main__":
    sys.exit(main())
