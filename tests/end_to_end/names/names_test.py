#!/usr/bin/env python3
"""End-to-end tests of entry names: archives made at test time by Python's
zipfile, Info-ZIP zip, 7-Zip and bsdtar, and by hand, extracted by
sfx-unpack natively and under Wine.  The names on disk, seen from Linux,
must be the intended UTF-8 (Wine keeps Windows names as UTF-8 on its Unix
side).

Run as: names_test.py --program PATH [--emulator PATH] [--corpus DIR] CASE...
(see sfx_support/unpack_support.py).
"""

import os
import shutil
import stat
import struct
import subprocess
import sys
import time
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402
import unpack_support as u  # noqa: E402

OPTIONS = None

# Names in several scripts: Latin, Cyrillic, Greek, CJK, an emoji (beyond
# the Basic Multilingual Plane: two UTF-16 units) and combining marks.
UNICODE_NAMES = [
    "café.txt",
    "Ángel.txt",
    "Новый/файл.txt",
    "Ελληνικά/αρχείο.txt",
    "日本/中文の名前.txt",
    "😀/smile 😀.txt",
    "e\u0301te\u0301.txt",
]

UNICODE_PATH_TAG = 0x7075


def windows():
    return bool(OPTIONS.emulator)


def files_of(root):
    """{relative path: bytes} of the files below root."""
    return {name: data for name, data in s.tree_listing(root).items() if data is not None}


def unicode_path_field(stored_name, unicode_name, crc=None):
    """An Info-ZIP Unicode Path extra block for stored_name (bytes)."""
    crc = zlib.crc32(stored_name) if crc is None else crc
    data = struct.pack("<BI", 1, crc) + unicode_name.encode("utf-8")
    return struct.pack("<HH", UNICODE_PATH_TAG, len(data)) + data


def replace_names(archive, replacements, host=None):
    """Rewrites stored names (placeholders of the same byte length) in the
    local and central headers of archive, and sets the host system of
    "version made by" when given."""
    data = bytearray(open(archive, "rb").read())
    for entry in u.zip_entries(bytes(data)):
        placeholder = entry["name"].encode("latin-1")
        if placeholder not in replacements:
            continue
        raw = replacements[placeholder]
        assert len(raw) == len(placeholder)
        data[entry["central"] + 46:entry["central"] + 46 + len(raw)] = raw
        data[entry["local"] + 30:entry["local"] + 30 + len(raw)] = raw
    if host is not None:
        for entry in u.zip_entries(bytes(data)):
            data[entry["central"] + 5] = host
    open(archive, "wb").write(bytes(data))


def set_dos_dates(archive, date):
    data = bytearray(open(archive, "rb").read())
    for entry in u.zip_entries(bytes(data)):
        struct.pack_into("<H", data, entry["central"] + 14, date)
        struct.pack_into("<H", data, entry["local"] + 12, date)
    open(archive, "wb").write(bytes(data))


class NamesTest(u.WorkFolderCase):

    # ----------------------------------------------------------- helpers

    def make_source(self, names):
        for name in names:
            path = os.path.join(self.source, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(name.encode("utf-8"))

    def tool(self, *command):
        subprocess.run(command, cwd=self.source, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=dict(os.environ, LANG="C.UTF-8"))

    def extract(self):
        code, out, err = u.run_unpack(OPTIONS, self.archive, self.destination)
        self.assertEqual((code, err), (0, ""), out)
        return out

    def assert_files(self, expected):
        """expected: {relative path: bytes}, or a list of names whose files
        hold their own name."""
        if isinstance(expected, list):
            expected = {name: name.encode("utf-8") for name in expected}
        self.assertEqual(files_of(self.destination), expected)

    def zipfile_archive(self, names, **info):
        with zipfile.ZipFile(self.archive, "w") as z:
            for name in names:
                entry = zipfile.ZipInfo(name, (2011, 3, 13, 7, 6, 42))
                for key, value in info.items():
                    setattr(entry, key, value)
                z.writestr(entry, name.encode("utf-8"))

    # ------------------------------------------------ Unicode from tools

    def test_python_utf8_flag(self):
        # zipfile sets general purpose bit 11 for names beyond ASCII.
        self.zipfile_archive(UNICODE_NAMES)
        self.extract()
        self.assert_files(UNICODE_NAMES)

    def test_python_unicode_path_fields(self):
        # ASCII stand-ins as stored names, the real names in 0x7075 fields;
        # a field whose CRC does not match its name is ignored.
        with zipfile.ZipFile(self.archive, "w") as z:
            for i, name in enumerate(UNICODE_NAMES):
                stored = "name%d.txt" % i
                entry = zipfile.ZipInfo(stored, (2011, 3, 13, 7, 6, 42))
                entry.extra = unicode_path_field(stored.encode(), name)
                z.writestr(entry, name.encode("utf-8"))
            stale = zipfile.ZipInfo("stale.txt", (2011, 3, 13, 7, 6, 42))
            stale.extra = unicode_path_field(b"renamed.txt", "wrong.txt")
            z.writestr(stale, b"stale")
        self.extract()
        expected = {name: name.encode("utf-8") for name in UNICODE_NAMES}
        expected["stale.txt"] = b"stale"
        self.assert_files(expected)

    def test_infozip_raw_utf8(self):
        # Debian's zip stores the bytes of the Linux names, no flag, host Unix.
        self.make_source(UNICODE_NAMES)
        self.tool("zip", "-q", "-r", self.archive, ".")
        self.extract()
        self.assert_files(UNICODE_NAMES)

    def test_7z(self):
        self.make_source(UNICODE_NAMES)
        self.tool("7z", "a", "-tzip", "-bd", self.archive, ".")
        self.extract()
        self.assert_files(UNICODE_NAMES)

    def test_bsdtar_dot_slash_prefixes(self):
        # bsdtar (also Windows' own tar) writes "./", "./name", "./dir/".
        self.make_source(UNICODE_NAMES)
        self.tool("bsdtar", "--format", "zip", "-cf", self.archive, ".")
        names = [entry["name"] for entry in u.zip_entries(open(self.archive, "rb").read())]
        self.assertIn("./", names)
        self.extract()
        self.assert_files(UNICODE_NAMES)
        self.assertEqual(sorted(os.listdir(self.destination)),
                         sorted({name.split("/")[0] for name in UNICODE_NAMES}))

    def test_dos_host_code_page_437(self):
        # As DOS and Windows archivers wrote names: code page 437 bytes, no
        # flag, host 0 (the Windows OEM code page under LANG=en_US is 437).
        names = ["café.txt", "Ñoño/año.txt", "½ and ¼.txt", "Größe/Übung.txt", "αß.txt"]
        placeholders = {}
        entries = []
        for i, name in enumerate(names):
            raw = name.encode("cp437")
            placeholder = ("%0*d" % (len(raw), i)).encode()
            placeholders[placeholder] = raw
            entries.append(placeholder.decode())
        self.zipfile_archive(entries)
        with zipfile.ZipFile(self.archive) as z:
            contents = {placeholder: z.read(placeholder.decode()) for placeholder in placeholders}
        replace_names(self.archive, placeholders, host=0)
        self.extract()
        self.assert_files({name: contents[placeholder]
                           for placeholder, name in zip(placeholders, names)})

    def test_corpus_winzip_unicode_path_fields(self):
        # WinZip stored code page 850 bytes (0xFC is "³" there, "ⁿ" in 437)
        # and the true names, with "\" between folders, in 0x7075 fields.
        if not OPTIONS.corpus or not os.path.isdir(OPTIONS.corpus):
            self.skipTest("the shared corpus is not here")
        shutil.copy(os.path.join(OPTIONS.corpus, "test-winzip.zip"), self.archive)
        self.extract()
        self.assertEqual(sorted(files_of(self.destination)),
                         ["doc.txt.gz", "doc2.txt", "ä/³zip.zip", "ä/ü.txt"])

    # -------------------------------------- names the platform changes

    def test_trailing_dots_and_blanks(self):
        # Windows trims them from every component, as Win32 would.
        names = ["Misc.../b.txt", "a. /c.txt", "d /e.txt", "top/.. /x.txt", "f.txt."]
        self.zipfile_archive(names)
        self.extract()
        if windows():
            expected = {"Misc/b.txt": b"Misc.../b.txt", "a/c.txt": b"a. /c.txt", "d/e.txt": b"d /e.txt",
                        "top/x.txt": b"top/.. /x.txt", "f.txt": b"f.txt."}
            self.assert_files(expected)
        else:
            self.assert_files(names)

    def test_forbidden_characters(self):
        names = ["what?.txt", "a<b>|c.txt", "tab\tname.txt", "star*/x.txt"]
        self.zipfile_archive(names)
        out = self.extract()
        if windows():
            self.assert_files({"what.txt": b"what?.txt", "abc.txt": b"a<b>|c.txt",
                               "tabname.txt": b"tab\tname.txt", "star/x.txt": b"star*/x.txt"})
        else:
            self.assert_files({"what?.txt": b"what?.txt", "a<b>|c.txt": b"a<b>|c.txt",
                               "tabname.txt": b"tab\tname.txt", "star*/x.txt": b"star*/x.txt"})
        self.assertIn("renamed to ", out)

    def test_leading_slash_and_dot_components(self):
        # As unzip and 7-Zip: below the destination, no numbered sibling.
        self.zipfile_archive(["/abs/x.txt", "./rel/./y.txt", "a//b.txt", "../up.txt"])
        self.extract()
        self.assert_files({"abs/x.txt": b"/abs/x.txt", "rel/y.txt": b"./rel/./y.txt",
                           "a/b.txt": b"a//b.txt", "up.txt": b"../up.txt"})

    def test_long_paths(self):
        # A 300- and a 1,000-character path of short components extract
        # whole; a component beyond 255 units is cut to 255, extension kept,
        # between characters (130 emoji: 520 bytes).  Under Wine the Unix
        # side's 255 bytes bound a component too, so the long one is ASCII
        # there (the UTF-16 count is the unit tests' to show).
        deep300 = "/".join(["d%02d" % i + "x" * 26 for i in range(10)]) + "/leaf.txt"
        deep1000 = "/".join(["e%02d" % i + "y" * 46 for i in range(20)]) + "/leaf.txt"
        self.assertGreater(len(deep300), 300)
        self.assertGreater(len(deep1000), 1000)
        wide = ("x" * 300 if windows() else "😀" * 130) + ".txt"
        self.zipfile_archive([deep300, deep1000, wide])
        self.extract()
        files = files_of(self.destination)
        self.assertEqual(files.get(deep300), deep300.encode())
        self.assertEqual(files.get(deep1000), deep1000.encode())
        cut = [name for name in files if name not in (deep300, deep1000)]
        self.assertEqual(len(cut), 1, sorted(files))
        self.assertEqual(cut[0], ("x" * 251 if windows() else "😀" * ((255 - 4) // 4)) + ".txt")
        self.assertEqual(files[cut[0]], wide.encode())

    def test_names_differing_only_in_case(self):
        # Windows compares names without case: folders this run made are
        # found again in any case (by the system's table, beyond ASCII too),
        # and a file whose name is taken so gets a numbered variant.  Linux
        # keeps every spelling apart.
        names = ["App/Data/a.txt", "App/DATA/b.txt", "app/c.txt", "\u00c4rger/", "\u00e4RGER/",
                 "\u00e4RGER/d.txt", "App/readme.txt", "App/README.TXT"]
        self.zipfile_archive(names)
        out = self.extract()
        if windows():
            self.assertEqual(s.tree_listing(self.destination), {
                "App": None, "App/Data": None, "\u00c4rger": None,
                "App/Data/a.txt": b"App/Data/a.txt", "App/Data/b.txt": b"App/DATA/b.txt", "App/c.txt": b"app/c.txt",
                "\u00c4rger/d.txt": "\u00e4RGER/d.txt".encode(), "App/readme.txt": b"App/readme.txt",
                "App/README_1.TXT": b"App/README.TXT"})
            self.assertEqual(out.count("renamed to "), 1, out)
        else:
            self.assert_files([name for name in names if not name.endswith("/")])
            self.assertTrue(os.path.isdir(os.path.join(self.destination, "\u00c4rger")))
            self.assertNotIn("renamed to ", out)

    def test_folder_entries_after_their_files(self):
        # A folder entry after its files is their folder (jars put
        # META-INF/maven/ after files below it); a folder that took a
        # numbered variant keeps it for every later entry below the name.
        self.zipfile_archive(["a/x.txt", "a/", "META-INF/maven/p/pom.xml", "META-INF/maven/", "b", "b/", "b/c"])
        self.extract()
        self.assertEqual(s.tree_listing(self.destination), {
            "a": None, "a/x.txt": b"a/x.txt", "META-INF": None, "META-INF/maven": None,
            "META-INF/maven/p": None, "META-INF/maven/p/pom.xml": b"META-INF/maven/p/pom.xml",
            "b": b"b", "b_1": None, "b_1/c": b"b/c"})

    def test_path_longer_than_windows_takes(self):
        # On Windows a file is reached by its whole name, at most 32,767
        # units long: an entry whose path would be longer fails, naming it,
        # and nothing of it is made (Wine would make it).  Linux reaches
        # each folder relative to its parent and has no such limit.
        if not windows():
            self.skipTest("a limit of Windows")
        deep = "/".join(["d%03d" % i + "x" * 196 for i in range(165)]) + "/leaf.txt"
        self.zipfile_archive(["before.txt", deep])
        code, out, err = u.run_unpack(OPTIONS, self.archive, self.destination)
        path = u.to_program_path(OPTIONS, os.path.join(self.destination, deep)).replace("/", "\\")
        self.assertGreater(len(path), 32767)
        self.assertEqual((code, err), (2, "Output exception: cannot create a path longer than the system allows: "
                                          "%s.\nentry %s, method 0 (stored)\n" % (path, deep)))
        self.assertEqual(sorted(os.listdir(self.destination)), ["before.txt"])

    def test_dos_date_zero(self):
        # Go's writer leaves the date 0: the data is fine, the file gets the
        # time of its extraction.
        self.zipfile_archive(["a.txt", "b/c.txt"])
        set_dos_dates(self.archive, 0)
        before = time.time() - 5
        self.extract()
        self.assert_files(["a.txt", "b/c.txt"])
        self.assertGreater(os.stat(os.path.join(self.destination, "a.txt")).st_mtime, before)

    # ------------------------------------------------ Unix attributes

    def test_unix_permissions(self):
        if windows():
            self.skipTest("Windows keeps no Unix permissions")
        self.make_source(["bin/tool", "secret.txt", "locked/inside.txt", "plain.txt"])
        os.chmod(os.path.join(self.source, "bin/tool"), 0o755)
        os.chmod(os.path.join(self.source, "secret.txt"), 0o600)
        os.chmod(os.path.join(self.source, "plain.txt"), 0o4755)  # setuid: never applied
        os.chmod(os.path.join(self.source, "locked"), 0o555)
        try:
            self.tool("zip", "-q", "-r", self.archive, ".")
        finally:
            os.chmod(os.path.join(self.source, "locked"), 0o755)
        mask = os.umask(0)
        os.umask(mask)
        self.extract()

        def mode(name):
            return stat.S_IMODE(os.stat(os.path.join(self.destination, name)).st_mode)
        try:
            self.assertEqual(mode("bin/tool"), 0o755 & ~mask)
            self.assertEqual(mode("secret.txt"), 0o600 & ~mask)
            self.assertEqual(mode("plain.txt"), 0o755 & ~mask)
            self.assertEqual(mode("locked"), 0o555 & ~mask)
            self.assertEqual(files_of(self.destination)["locked/inside.txt"], b"locked/inside.txt")
        finally:
            os.chmod(os.path.join(self.destination, "locked"), 0o755)

    def test_symbolic_link_is_a_plain_file(self):
        self.make_source(["target.txt"])
        os.symlink("target.txt", os.path.join(self.source, "link"))
        os.symlink("/etc/passwd", os.path.join(self.source, "outside"))
        self.tool("zip", "-q", "-r", "-y", self.archive, ".")
        self.extract()
        self.assert_files({"target.txt": b"target.txt", "link": b"target.txt", "outside": b"/etc/passwd"})
        self.assertFalse(os.path.islink(os.path.join(self.destination, "link")))


def main():
    global OPTIONS
    OPTIONS = u.parse_options("--locales")
    # Wine takes its OEM and ANSI code pages (437 and 1252 here) from the
    # locale, and reads names beyond ASCII only under a UTF-8 locale the C
    # library has: the build's own, compiled ones.
    for name in [name for name in os.environ if name.startswith("LC_")]:
        del os.environ[name]
    os.environ.update(LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
    if OPTIONS.locales:
        os.environ["LOCPATH"] = os.path.abspath(OPTIONS.locales)
    return u.run_cases(NamesTest, OPTIONS, sys.modules[__name__])


if __name__ == "__main__":
    sys.exit(main())
