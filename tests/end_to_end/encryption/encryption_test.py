#!/usr/bin/env python3
"""End-to-end tests of AES-encrypted entries (WinZip AE-1 and AE-2) through
sfx-unpack: archives 7-Zip makes at test time at each strength over stored
and deflated data, AE-1 archives the test makes with the platform's AES,
damaged entries (each a named change to one good archive), refused fields,
and the listing of --info.

Run as: encryption_test.py --program PATH [--emulator PATH] CASE... where
CASE is a test name such as EncryptionTest.test_7z_aes256_deflated (see
sfx_support/unpack_support.py).
"""

import os
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import aes_support as aes  # noqa: E402
import sfx_support as s  # noqa: E402
import unpack_support as u  # noqa: E402

OPTIONS = None
PASSWORD = "Correct horse 7"
BAD_PASSWORD = "format exception: bad password in format::zip::decodeAesEntry()."
AUTHENTICATION_FAILED = "Bad data exception: authentication failed in zip reader; data is invalid."


def files(seed):
    """Text, binary, empty and window-sized files; the second of the three
    top-level files is the one the damage tests hit."""
    text = b"".join(b"line %d of an encrypted file\n" % i for i in range(3000 + seed))
    binary = bytes((i * 7919 + seed) % 251 for i in range(70000))
    return {"a-first.txt": b"first\n", "b-second.txt": text, "c-third.bin": binary, "empty.dat": b"",
            "sub/deep.txt": text[:5000]}


class EncryptionTest(u.WorkFolderCase):

    def write_source(self, seed=1):
        tree = files(seed)
        s.write_files(self.source, tree)
        return tree

    def seven_zip(self, method, level, password=PASSWORD):
        """The source tree in 7-Zip's AES (-mem=AES128/192/256), stored
        (level 0) or deflated; every file entry must be method 99."""
        self.write_source()
        subprocess.run(["7z", "a", "-tzip", "-mem=" + method, "-mx=%d" % level, "-p" + password,
                        self.archive, "."], cwd=self.source, check=True, stdout=subprocess.DEVNULL)
        with open(self.archive, "rb") as f:
            data = f.read()
        entries = [e for e in u.zip_entries(data) if not e["name"].endswith("/")]
        self.assertEqual({e["method"] for e in entries}, {99})
        return bytearray(data)

    def unpack(self, archive, password=PASSWORD, extra=()):
        return u.run_unpack(OPTIONS, archive, self.destination, password, extra)

    def output(self):
        return {name: data for name, data in s.tree_listing(self.destination).items() if data is not None}

    def assert_extracts(self, archive, password=PASSWORD):
        code, out, err = self.unpack(archive, password)
        self.assertEqual((code, err), (0, ""), out)
        expected = {name: data for name, data in s.tree_listing(self.source).items() if data is not None}
        self.assertEqual(self.output(), expected)

    def assert_fails(self, archive, message, entry, password=PASSWORD):
        """Exit 2, the message and the entry's line; returns the files left."""
        code, out, err = self.unpack(archive, password)
        self.assertEqual(code, 2, (out, err))
        self.assertEqual(err.splitlines(), [message, "entry %s, method 99 (AES)" % entry], err)
        return self.output()

    def write(self, data, name="damaged.zip"):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    # ------------------------------------------------------------ 7-Zip

    def test_7z_aes128_stored(self):
        self.seven_zip("AES128", 0)
        self.assert_extracts(self.archive)

    def test_7z_aes128_deflated(self):
        self.seven_zip("AES128", 9)
        self.assert_extracts(self.archive)

    def test_7z_aes192_stored(self):
        self.seven_zip("AES192", 0)
        self.assert_extracts(self.archive)

    def test_7z_aes192_deflated(self):
        self.seven_zip("AES192", 5)
        self.assert_extracts(self.archive)

    def test_7z_aes256_stored(self):
        self.seven_zip("AES256", 0)
        self.assert_extracts(self.archive)

    def test_7z_aes256_deflated(self):
        self.seven_zip("AES256", 9)
        self.assert_extracts(self.archive)

    def test_7z_aes256_deflate64(self):
        self.write_source()
        subprocess.run(["7z", "a", "-tzip", "-mem=AES256", "-mm=Deflate64", "-p" + PASSWORD, self.archive, "."],
                       cwd=self.source, check=True, stdout=subprocess.DEVNULL)
        self.assert_extracts(self.archive)

    def test_7z_writes_ae2(self):
        # Vendor version 2 and a CRC of 0 in every file entry.
        data = self.seven_zip("AES256", 9)
        for entry in u.zip_entries(data):
            if entry["name"].endswith("/"):
                continue
            parts = aes.aes_parts(data, entry)
            version, = struct.unpack_from("<H", data, parts["field"] + 4)
            crc, = struct.unpack_from("<I", data, entry["central"] + 16)
            self.assertEqual((version, crc), (2, 0), entry["name"])

    # ------------------------------------- AE-1 and AE-2 of our own making

    def own_archive(self, version, strength, password=PASSWORD.encode()):
        tree = self.write_source(seed=strength)
        entries = [(name, data, 8 if name.endswith(".txt") else 0) for name, data in sorted(tree.items())]
        return aes.aes_zip(self.archive, entries, password, version=version, strength=strength)

    def test_ae1_aes128(self):
        self.assert_extracts(self.own_archive(1, 1))

    def test_ae1_aes192(self):
        self.assert_extracts(self.own_archive(1, 2))

    def test_ae1_aes256(self):
        self.assert_extracts(self.own_archive(1, 3))

    def test_ae2_of_our_making(self):
        self.assert_extracts(self.own_archive(2, 3))

    def test_ae1_checks_the_crc(self):
        # The code vouches for the data, the CRC-32 of AE-1 must match too.
        with open(self.own_archive(1, 3), "rb") as f:
            data = bytearray(f.read())
        second = u.zip_entries(data)[1]
        struct.pack_into("<I", data, second["central"] + 16, 0x12345678)
        code, out, err = self.unpack(self.write(data))
        self.assertEqual(code, 2, (out, err))
        self.assertEqual(err.splitlines(), ["Bad data exception: CRC mismatch in zip reader; data is invalid.",
                                            "entry b-second.txt, method 99 (AES)"])
        self.assertEqual(sorted(self.output()), ["a-first.txt"])

    def test_non_ascii_password_as_utf8(self):
        # The AES keys come from the password's UTF-8 bytes: 7-Zip refuses
        # to write a Zip with a password that is not ASCII, and reads such
        # an entry keyed by the UTF-8 bytes.
        password = "pässwörd ключ"
        archive = self.own_archive(2, 3, password.encode("utf-8"))
        self.assert_extracts(archive, password=password)

    def test_traditional_password_from_the_ansi_code_page(self):
        # Traditional encryption keys on the password's bytes in the ANSI
        # code page: on Windows (1252 under the tests' Wine) the UTF-8 line
        # is converted to them, a line in the code page taken as it is; on
        # Linux, which has no such code page, the bytes are the bytes.
        data = b"traditional\n" * 50
        password = "pässwörd".encode("cp1252")
        info = zipfile.ZipInfo("t.txt", (2020, 1, 2, 3, 4, 6))
        info.CRC, info.file_size, info.flag_bits, info.extract_version = zlib.crc32(data), len(data), 1, 20
        header = bytes(range(11)) + bytes([info.CRC >> 24])
        s.compose_zip(self.archive, [("t.txt", info, s.TraditionalCipher(password).encrypt(header + data))])
        lines = {"code page": password, "UTF-8": "pässwörd".encode("utf-8")}
        for spelling, line in lines.items():
            with self.subTest(spelling=spelling):
                shutil.rmtree(self.destination)
                os.makedirs(self.destination)
                command = ([OPTIONS.emulator] if OPTIONS.emulator else []) + [
                    OPTIONS.program, "--password-stdin", u.to_program_path(OPTIONS, self.archive),
                    u.to_program_path(OPTIONS, self.destination)]
                result = subprocess.run(command, input=line + b"\n", stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        timeout=300)
                converted = spelling == "code page" or OPTIONS.emulator is not None
                self.assertEqual(result.returncode, 0 if converted else 2, result.stderr)
                self.assertEqual(self.output(), {"t.txt": data} if converted else {})

    # ------------------------------------------------------------ damage

    def damaged(self, part, offset=0):
        """A 7-Zip AES-256 archive with one byte of the second entry's part
        (salt, verifier, encrypted, code) flipped."""
        data = self.seven_zip("AES256", 9)
        second = next(e for e in u.zip_entries(data) if e["name"] == "b-second.txt")
        data[aes.aes_parts(data, second)[part] + offset] ^= 0x20
        return data, second

    def assert_second_fails(self, data, message):
        left = self.assert_fails(self.write(data), message, "b-second.txt")
        # The entry before it stays whole; nothing of the damaged one.
        self.assertEqual(left, {"a-first.txt": b"first\n"})

    def test_damaged_encrypted_data(self):
        data, _ = self.damaged("encrypted", 100)
        self.assert_second_fails(data, AUTHENTICATION_FAILED)

    def test_damaged_last_encrypted_byte(self):
        data, second = self.damaged("code", -1)
        self.assert_second_fails(data, AUTHENTICATION_FAILED)

    def test_damaged_code(self):
        data, _ = self.damaged("code", 9)
        self.assert_second_fails(data, AUTHENTICATION_FAILED)

    def test_damaged_verifier(self):
        data, _ = self.damaged("verifier", 1)
        self.assert_second_fails(data, BAD_PASSWORD)

    def test_damaged_salt(self):
        # Other keys: the verifier refuses them (unless, once in 65,536
        # salts, it passes them; then the code does).
        data, second = self.damaged("salt", 3)
        refused = aes.verifier_refuses(bytes(data), second, PASSWORD.encode())
        self.assert_second_fails(data, BAD_PASSWORD if refused else AUTHENTICATION_FAILED)

    def test_wrong_password(self):
        for attempt in range(10):
            data = self.seven_zip("AES256", 9)
            first = u.zip_entries(data)[0]
            if aes.verifier_refuses(bytes(data), first, b"wrong"):
                break
            os.remove(self.archive)
        left = self.assert_fails(self.archive, BAD_PASSWORD, first["name"], password="wrong")
        self.assertEqual(left, {})

    # ----------------------------------------------------- refused fields

    def refused(self, change, message):
        """A named change to the second entry's central 0x9901 field or
        sizes refuses the archive before anything is written."""
        data = self.seven_zip("AES256", 9)
        second = next(e for e in u.zip_entries(data) if e["name"] == "b-second.txt")
        change(data, second, aes.aes_parts(data, second)["field"])
        left = self.assert_fails(self.write(data), message, "b-second.txt")
        self.assertEqual(left, {})

    def test_field_missing(self):
        self.refused(lambda data, entry, field: struct.pack_into("<H", data, field, 0x9902),
                     "Bad data exception: AES entry without its 0x9901 extra field in zip reader; data is invalid.")

    def test_field_short(self):
        self.refused(lambda data, entry, field: struct.pack_into("<H", data, field + 2, 5),
                     "Bad data exception: AES extra field shorter than 7 bytes in zip reader; data is invalid.")

    def test_field_of_another_vendor(self):
        self.refused(lambda data, entry, field: struct.pack_into("<H", data, field + 6, 0x5842),
                     "Bad data exception: AES extra field of another vendor than AE in zip reader; data is invalid.")

    def test_unknown_vendor_version(self):
        self.refused(lambda data, entry, field: struct.pack_into("<H", data, field + 4, 3),
                     "Unsupported method exception: unsupported AES vendor version 3 in zip reader.")

    def test_unknown_strength(self):
        self.refused(lambda data, entry, field: struct.pack_into("<B", data, field + 8, 4),
                     "Unsupported method exception: unsupported AES strength 4 in zip reader.")

    def test_unknown_method(self):
        self.refused(lambda data, entry, field: struct.pack_into("<H", data, field + 9, 12),
                     "Unsupported method exception: unsupported compression method 12 (bzip2) under AES in zip"
                     " reader.")

    def test_salt_and_code_cut_off(self):
        # 27 bytes cannot hold AES-256's 16-byte salt, the verifier and the
        # code; the central directory's size is the one that counts.
        self.refused(lambda data, entry, field: struct.pack_into("<I", data, entry["central"] + 20, 27),
                     "Bad data exception: AES entry shorter than its salt, verifier and code in zip reader; data"
                     " is invalid.")

    # ------------------------------------------------------------ listing

    def test_info_names_the_encryption(self):
        self.write_source()
        subprocess.run(["7z", "a", "-tzip", "-mem=AES192", "-p" + PASSWORD, self.archive, "a-first.txt",
                        "b-second.txt"], cwd=self.source, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["zip", "-q", "-P", "pw", self.archive, "c-third.bin"], cwd=self.source, check=True)
        subprocess.run(["zip", "-q", self.archive, "empty.dat"], cwd=self.source, check=True)
        command = ([OPTIONS.emulator] if OPTIONS.emulator else []) + [
            OPTIONS.program, "--info", u.to_program_path(OPTIONS, self.archive)]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
        lines = result.stdout.decode().replace("\r\n", "\n").splitlines()
        self.assertIn("encrypted: 3 of 4 files", lines)
        self.assertIn("encrypted file: a-first.txt (AES-192, AE-2)", lines)
        self.assertIn("encrypted file: b-second.txt (AES-192, AE-2)", lines)
        self.assertIn("encrypted file: c-third.bin (traditional PKWARE)", lines)


def main():
    global OPTIONS
    OPTIONS = u.parse_options()
    return u.run_cases(EncryptionTest, OPTIONS, sys.modules[__name__])


if __name__ == "__main__":
    sys.exit(main())
