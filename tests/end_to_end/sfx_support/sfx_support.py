"""Shared helpers of the self-extractor's end-to-end tests.

Sample trees and Zip files (made with Python's zipfile, plus entries of
legacy methods copied raw from the shared corpus), running mksfx and the
stubs (the Windows ones under Wine, headless unless a display is given),
and comparing extracted trees with their sources.
"""

import argparse
import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import traceback
import zipfile
import zlib

# Exit codes of the self-extractor.
EXIT_DONE, EXIT_CANCELLED, EXIT_FAILURE_SHOWN, EXIT_OTHER = 0, 1, 2, 3


class Skip(Exception):
    """The case cannot run here (ctest reports it as skipped)."""


SKIP_CODE = 77

# The self-extractor's 32-byte marker (front_end/locator/executable_marker.h).
MARKER = bytes.fromhex("9AC189E7330E26C61670D84CB154F5107EFB24DABD4C11800ABAAAF250C428D7")


def arguments(extra=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", required=True)
    parser.add_argument("--mksfx", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--corpus", default="")
    parser.add_argument("--locales", default="")
    if extra:
        extra(parser)
    return parser.parse_args()


def main(cases, extra_arguments=None):
    """Runs the case named by --case with the parsed arguments."""
    args = arguments(extra_arguments)
    if args.case not in cases:
        print("unknown case " + args.case)
        return 2
    scratch = tempfile.mkdtemp(prefix="sfx-e2e-")
    try:
        cases[args.case](Tools(args, scratch))
    except Skip as reason:
        print("skipped: %s" % reason)
        return SKIP_CODE
    except AssertionError:
        traceback.print_exc(file=sys.stdout)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("passed")
    return 0


class Tools:
    def __init__(self, args, scratch):
        self.mksfx = os.path.abspath(args.mksfx)
        self.stub = os.path.abspath(args.stub)
        self.emulator = os.path.abspath(args.emulator) if args.emulator else ""
        self.corpus = args.corpus
        self.windows = self.stub.lower().endswith(".exe")
        self.scratch = scratch
        self.args = args
        self.locales = os.path.abspath(args.locales) if args.locales else ""
        self.locale = None

    def use_locale(self, locale):
        """Runs every program from now on under the locale, pinned: LANG and
        LC_ALL name it, no other LC_ variable is left, and LOCPATH names the
        build's own compiled locales.  Wine takes its ANSI and OEM code pages
        from the locale's name, and reads non-ASCII file names only under a
        UTF-8 locale that the C library has."""
        self.locale = locale

    def environment(self, base):
        """A copy of the environment base, with the locale pinned if one is
        in use."""
        environment = dict(base)
        if self.locale:
            for name in [name for name in environment if name.startswith("LC_")]:
                del environment[name]
            environment.update(LANG=self.locale, LC_ALL=self.locale)
            if self.locales:
                environment["LOCPATH"] = self.locales
        return environment

    def path(self, *names):
        return os.path.join(self.scratch, *names)

    def folder(self, *names):
        path = self.path(*names)
        os.makedirs(path, exist_ok=True)
        return path

    def host_path(self, path):
        """The name a program of the stub's platform uses for path (a last
        component "." kept: it means a folder's contents to mksfx)."""
        if self.windows:
            full = "Z:" + os.path.abspath(path).replace("/", "\\")
            return full + "\\." if path.endswith(os.sep + ".") else full
        return path

    def command(self, program, args):
        return ([self.emulator] if self.emulator else []) + [program] + list(args)

    def run(self, program, args, cwd=None, timeout=300, env=None, input=None):
        """Runs a program headless (no DISPLAY: message boxes return at once),
        input (bytes) on its standard input, else an empty one."""
        environment = self.environment(os.environ if env is None else env)
        if env is None:
            environment.pop("DISPLAY", None)
        return subprocess.run(self.command(program, args), cwd=cwd or self.scratch, env=environment,
                              input=input, stdin=subprocess.DEVNULL if input is None else None,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)

    def mksfx_run(self, archive, output, options=(), stub=None):
        """Runs mksfx (under the emulator for the Windows build)."""
        args = list(options) + ["--stub", self.host_path(stub or self.stub),
                                self.host_path(archive), self.host_path(output)]
        return self.run(self.mksfx, args)

    def make_sfx(self, archive, output, options=(), stub=None):
        result = self.mksfx_run(archive, output, options, stub)
        assert result.returncode == 0, "mksfx failed: %s" % result.stderr.decode(errors="replace")
        if not self.windows:
            os.chmod(output, 0o755)
        return output

    def run_sfx(self, sfx, args=("-q",), cwd=None, timeout=300, input=None):
        program = self.host_path(sfx) if self.windows else sfx
        return self.run(program, args, cwd=cwd, timeout=timeout, input=input)


# ---------------------------------------------------------------- trees

CRC_TABLE = []
for _n in range(256):
    _c = _n
    for _ in range(8):
        _c = (_c >> 1) ^ 0xEDB88320 if _c & 1 else _c >> 1
    CRC_TABLE.append(_c)


class TraditionalCipher:
    """The traditional Zip encryption (APPNOTE 6.1), to encrypt test data
    and to test a password against an entry's check byte."""

    def __init__(self, password):
        self.keys = [0x12345678, 0x23456789, 0x34567890]
        for c in password:
            self.update(c)

    @staticmethod
    def crc(value, byte):
        return (value >> 8) ^ CRC_TABLE[(value ^ byte) & 0xFF]

    def update(self, byte):
        k = self.keys
        k[0] = self.crc(k[0], byte)
        k[1] = ((k[1] + (k[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k[2] = self.crc(k[2], k[1] >> 24)

    def key_byte(self):
        temp = (self.keys[2] | 2) & 0xFFFF
        return ((temp * (temp ^ 1)) >> 8) & 0xFF

    def encrypt(self, data):
        out = bytearray()
        for p in data:
            out.append(p ^ self.key_byte())
            self.update(p)
        return bytes(out)

    def decrypt(self, data):
        out = bytearray()
        for c in data:
            p = c ^ self.key_byte()
            out.append(p)
            self.update(p)
        return bytes(out)


def check_byte_refuses(archive, password):
    """Whether the first encrypted file entry's check byte (the last of its
    12-byte encryption header: the CRC-32's high byte, or the DOS time's
    when bit 3 is set) tells password apart.  A random header lets a wrong
    password pass with probability 1/256; the CRC-32 fails then instead."""
    with open(archive, "rb") as f:
        data = f.read()
    with zipfile.ZipFile(archive) as z:
        entry = next(i for i in z.infolist() if i.flag_bits & 1 and not i.is_dir())
    local = entry.header_offset
    time, = struct.unpack_from("<H", data, local + 10)
    names, extra = struct.unpack_from("<HH", data, local + 26)
    header = TraditionalCipher(password.encode()).decrypt(data[local + 30 + names + extra:][:12])
    expected = time >> 8 if entry.flag_bits & 8 else entry.CRC >> 24
    return header[11] != expected


def write_files(root, files):
    """Writes {relative name with / between folders: bytes} below root,
    making the folders on the way."""
    for name, data in files.items():
        path = os.path.join(root, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def sample_tree(root):
    """A tree with nested folders, an empty folder, empty files, text that
    deflates well and random bytes that do not."""
    generator = random.Random(5)
    files = {
        "readme.txt": b"A small self-extractor test tree.\r\n" * 40,
        "empty.txt": b"",
        "docs/guide.txt": b"".join(b"line %d of the guide\n" % i for i in range(3000)),
        "docs/empty too.dat": b"",
        "docs/deep/deeper/note.md": b"# Deep\n\nfar down the tree\n",
        "data/random.bin": bytes(generator.getrandbits(8) for _ in range(70000)),
        "data/zeros.bin": bytes(200000),
        "data/stored.bin": bytes(generator.getrandbits(8) for _ in range(3000)),
    }
    write_files(root, files)
    os.makedirs(os.path.join(root, "empty folder"), exist_ok=True)
    return root


def zip_tree(root, archive, stored=("data/stored.bin", "readme.txt"), password=None, refused=None):
    """Zips root: folder entries, stored entries for the names in stored,
    deflated ones for the rest (7z when a password is asked for; made
    again until the first entry's check byte refuses the password refused,
    when one is given)."""
    if password is not None:
        for _ in range(20):
            if os.path.exists(archive):
                os.remove(archive)
            result = subprocess.run(["7z", "a", "-tzip", "-mem=ZipCrypto", "-p" + password, archive, "."],
                                    cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            assert result.returncode == 0, result.stderr
            if refused is None or check_byte_refuses(archive, refused):
                return archive
        raise AssertionError("no archive refused the password %r" % refused)
    with zipfile.ZipFile(archive, "w") as z:
        for folder, subfolders, names in os.walk(root):
            subfolders.sort()
            relative = os.path.relpath(folder, root).replace(os.sep, "/")
            prefix = "" if relative == "." else relative + "/"
            if prefix:
                z.write(folder, prefix)
            for name in sorted(names):
                method = zipfile.ZIP_STORED if prefix + name in stored else zipfile.ZIP_DEFLATED
                z.write(os.path.join(folder, name), prefix + name, compress_type=method)
    return archive


def tree_listing(root):
    """{relative path: bytes, or None for a folder}."""
    listing = {}
    for folder, subfolders, names in os.walk(root):
        for name in subfolders:
            listing[os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")] = None
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                listing[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
    return listing


def assert_same_tree(expected_root, actual_root):
    expected, actual = tree_listing(expected_root), tree_listing(actual_root)
    missing = sorted(set(expected) - set(actual))
    extra = sorted(set(actual) - set(expected))
    different = sorted(n for n in set(expected) & set(actual) if expected[n] != actual[n])
    assert not (missing or extra or different), \
        "trees differ: missing %s, extra %s, different %s" % (missing, extra, different)


# ---------------------------------------------------- legacy entries

# Entries of the shared corpus with the old methods, put under legacy/.
LEGACY_ENTRIES = [
    ("HWSHRINK.ZIP", "TESTDAT3.TXT", "legacy/shrunk.txt"),
    ("HWREDUCE.ZIP", "TESTDAT3.TXT", "legacy/reduced.txt"),
    ("PKZ110.ZIP", "TEST.GIF", "legacy/imploded.gif"),
]


def corpus_manifest(corpus):
    """{(archive, entry): (size, crc32)} from the corpus manifest."""
    entries = {}
    with open(os.path.join(corpus, "manifest.tsv")) as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            entries[(row["archive"], row["entry"])] = (int(row["size"]), int(row["crc32"], 16))
    return entries


def raw_entries(archive):
    """Every entry of archive as (ZipInfo, compressed bytes)."""
    result = []
    with open(archive, "rb") as f, zipfile.ZipFile(archive) as z:
        for info in z.infolist():
            f.seek(info.header_offset)
            local = f.read(30)
            name_length, extra_length = struct.unpack("<HH", local[26:30])
            f.seek(info.header_offset + 30 + name_length + extra_length)
            result.append((info, f.read(info.compress_size)))
    return result


def extra_blocks(extra):
    """{tag: (offset of the block in extra, its data)} of an extra field's
    blocks (each a 2-byte tag, a 2-byte size and the data); the first block
    of a tag counts, as in the stub's reader."""
    blocks, at = {}, 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, at)
        blocks.setdefault(tag, (at, extra[at + 4:at + 4 + size]))
        at += 4 + size
    return blocks


def compose_zip(output, entries):
    """Writes a Zip file of (name, ZipInfo, compressed bytes) entries copied
    raw: method, flags (without the data descriptor bit) and data kept."""
    with open(output, "wb") as f:
        central = b""
        for name, info, data in entries:
            encoded = name.encode("cp437")
            flags = info.flag_bits & ~0x08
            year, month, day, hour, minute, second = info.date_time
            dos_time = hour << 11 | minute << 5 | second // 2
            dos_date = (year - 1980) << 9 | month << 5 | day
            offset = f.tell()
            common = struct.pack("<HHHHHIII", info.extract_version, flags, info.compress_type, dos_time,
                                 dos_date, info.CRC, len(data), info.file_size)
            f.write(b"PK\x03\x04" + common + struct.pack("<HH", len(encoded), 0) + encoded + data)
            central += (b"PK\x01\x02" + struct.pack("<H", 20) + common +
                        struct.pack("<HHHHHII", len(encoded), 0, 0, 0, 0, info.external_attr, offset) + encoded)
        directory = f.tell()
        f.write(central)
        f.write(b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(entries), len(entries), len(central),
                                            directory, 0))
    return output


def with_legacy_entries(tools, archive, output):
    """archive plus the corpus's legacy entries; returns {name: (size, crc)}."""
    if not tools.corpus or not os.path.isfile(os.path.join(tools.corpus, "manifest.tsv")):
        raise Skip("the shared corpus is not there (%s)" % tools.corpus)
    manifest = corpus_manifest(tools.corpus)
    entries = [(info.filename, info, data) for info, data in raw_entries(archive)]
    expected = {}
    for source, entry, name in LEGACY_ENTRIES:
        for info, data in raw_entries(os.path.join(tools.corpus, source)):
            if info.filename == entry:
                entries.append((name, info, data))
                expected[name] = manifest[(source, entry)]
    compose_zip(output, entries)
    return expected


def assert_legacy_files(root, expected):
    for name, (size, crc) in expected.items():
        path = os.path.join(root, *name.split("/"))
        assert os.path.isfile(path), "%s was not extracted" % name
        with open(path, "rb") as f:
            data = f.read()
        assert (len(data), zlib.crc32(data)) == (size, crc), "%s differs from the corpus" % name


def damage_entry(archive, name, output):
    """A copy of archive with one byte of the named entry's data flipped."""
    shutil.copyfile(archive, output)
    for info, data in raw_entries(archive):
        if info.filename == name:
            with open(archive, "rb") as f:
                f.seek(info.header_offset + 26)
                name_length, extra_length = struct.unpack("<HH", f.read(4))
            at = info.header_offset + 30 + name_length + extra_length + len(data) // 2
            with open(output, "r+b") as f:
                f.seek(at)
                byte = f.read(1)
                f.seek(at)
                f.write(bytes([byte[0] ^ 0x55]))
            return output
    raise AssertionError("no entry " + name)


def zip_with_method(output, method, name="file.txt", data=b"some data for the entry\n" * 10):
    """A one-entry Zip whose entry claims a compression method."""
    info = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))
    info.compress_type = zipfile.ZIP_STORED
    info.extract_version = 20
    info.CRC = zlib.crc32(data)
    info.file_size = len(data)
    info.compress_type = method
    return compose_zip(output, [(name, info, data)])


def handmade_sfx(stub, archive, output):
    """stub + padding + marker + archive, without mksfx's checks (for
    archives that mksfx rightly refuses)."""
    with open(stub, "rb") as f:
        image = f.read()
    with open(archive, "rb") as f:
        data = f.read()
    with open(output, "wb") as f:
        f.write(image + bytes(-len(image) % 512) + MARKER + data)
    os.chmod(output, 0o755)
    return output


def wine_prefix():
    """The Wine prefix that scripts/wine-run uses."""
    default = os.path.join(os.environ.get("TMPDIR", "/tmp"), "sfx-wine-%d" % os.getuid())
    return os.environ.get("WINEPREFIX", default)


class WineDrive:
    """A drive letter of the Wine prefix that names folder, for the time of a
    with block, so that a test can use a drive's root without touching a
    real one.  The prefix must exist (a program has run in it)."""

    def __init__(self, letter, folder, prefix=None):
        self.link = os.path.join(prefix or wine_prefix(), "dosdevices", letter.lower() + ":")
        self.folder = os.path.abspath(folder)
        self.drive = letter.upper() + ":"

    def __enter__(self):
        os.symlink(self.folder, self.link)
        return self.drive

    def __exit__(self, *exc):
        os.unlink(self.link)


def unique_name(label):
    return "sfx-%s-%d-%d" % (label, os.getpid(), random.randrange(1 << 30))


def one_file_zip(archive, folder):
    """A Zip holding folder/file.txt, for finding where a run extracted."""
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr(folder + "/file.txt", b"where am I?\n", compress_type=zipfile.ZIP_STORED)
    return archive


LARGE_NAME = "large.bin"
LARGE_SIZE = 1536 << 20


def large_zip(archive, size=LARGE_SIZE):
    """A Zip with one large deflated entry of zeros: a small file whose
    extraction takes a while."""
    with zipfile.ZipFile(archive, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        with z.open(LARGE_NAME, "w") as entry:
            chunk = bytes(1 << 20)
            for _ in range(size >> 20):
                entry.write(chunk)
    return archive
