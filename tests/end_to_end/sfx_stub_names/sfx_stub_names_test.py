"""Names beyond ASCII end to end: a self-extractor under a non-ASCII name,
destinations (a drive's root, the root, a double-byte ANSI path, a UTF-8
path stored by mksfx, none: the self-extractor's folder), and the paths
sfx-unpack prints.  The Windows programs run under Wine with the locale
pinned (Tools.use_locale), which gives Wine its ANSI code page."""

import os
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402


def extra_arguments(parser):
    parser.add_argument("--sfx-unpack", required=True)


def program_name(tools, name):
    return name + ".exe" if tools.windows else name


def one_file_sfx(tools, output, options=()):
    """A self-extractor at output of one file, top/file.txt."""
    os.makedirs(os.path.dirname(output), exist_ok=True)
    return tools.make_sfx(s.one_file_zip(tools.path("one.zip"), "top"), output, options)


def assert_extracted_into(folder, result):
    assert result.returncode == s.EXIT_DONE, "exit code %d: %r" % (result.returncode, result.stderr)
    assert os.path.isfile(os.path.join(folder, "top", "file.txt")), \
        "nothing in %s: %s" % (folder, os.listdir(folder) if os.path.isdir(folder) else "no such folder")


def self_extractor_named(folder, name, locale):
    """The self-extractor finds and opens itself by its own name, which the
    ANSI code page may not spell (Cyrillic in 1252) or may spell with a
    second byte 0x5C, the backslash (表 in 932)."""
    def case(tools):
        tools.use_locale(locale)
        sfx = one_file_sfx(tools, tools.path(folder, program_name(tools, name)))
        out = tools.folder("out")
        assert_extracted_into(out, tools.run_sfx(sfx, cwd=out))
    return case


def destination_non_ascii(tools):
    """A path the ANSI code page 1252 cannot spell, stored by mksfx in the
    UTF-8 record."""
    tools.use_locale("en_US.UTF-8")
    target = tools.path("\u041f\u0440\u0438\u0432\u0435\u0442 caf\u00e9")
    sfx = one_file_sfx(tools, tools.path(program_name(tools, "one")), ["--destination", tools.host_path(target)])
    assert_extracted_into(target, tools.run_sfx(sfx, cwd=tools.folder("cwd")))


def destination_beside_self_extractor(tools):
    """Code 4 with an empty path: the folder that holds the self-extractor,
    not the current one."""
    tools.use_locale("en_US.UTF-8")
    setups = tools.folder("\u0414\u043e\u043c")
    sfx = one_file_sfx(tools, os.path.join(setups, program_name(tools, "one")), ["--destination-code", "4"])
    cwd = tools.folder("cwd")
    assert_extracted_into(setups, tools.run_sfx(sfx, cwd=cwd))
    assert os.listdir(cwd) == [], "extracted into the current folder"


def destination_on_a_drive(destination, letter):
    """A destination on a Wine drive mapped to a scratch folder, run from a
    folder below that drive's root: C:\\ stays the root (C: alone would be
    the drive's current folder), and \\ is the root of the current drive
    (dropping it would leave the empty destination)."""
    def case(tools):
        sfx = one_file_sfx(tools, tools.path("one.exe"), ["--destination", destination(letter)])
        drive = tools.folder("drive")
        cwd = tools.folder("drive", "cwd")
        with s.WineDrive(letter, drive):
            result = tools.run_sfx(sfx, cwd=cwd)
        assert_extracted_into(drive, result)
        assert os.listdir(cwd) == [], "extracted into the current folder"
    return case


def destination_double_byte(tools):
    """A DESTINATION path as an older builder stored it, in code page 932,
    whose last byte is the second byte of 表 (95 5C), read under 932."""
    tools.use_locale("ja_JP.UTF-8")
    folder = "\u4e00\u89a7\u8868"
    prefix = tools.host_path(tools.scratch) + "\\"
    ansi = (prefix + folder).encode("cp932")
    assert ansi.endswith(b"\x95\x5c")
    placeholder = (prefix + "x" * len(folder.encode("cp932"))).encode("ascii")
    sfx = one_file_sfx(tools, tools.path("one.exe"), ["--destination", placeholder.decode()])
    with_ansi_destination(sfx, placeholder, ansi)
    assert_extracted_into(tools.path(folder), tools.run_sfx(sfx, cwd=tools.folder("cwd")))


def with_ansi_destination(sfx, placeholder, ansi):
    """Turns a self-extractor made with --destination placeholder into one
    that only an older builder's DESTINATION directs: its path becomes ansi
    (as long as placeholder), and UTF8DESTINATION goes out of force
    (front_end/sfx_stub/destination_record.h)."""
    with open(sfx, "rb") as f:
        data = bytearray(f.read())
    stored = b"\x04" + placeholder  # code 4, the path
    found = [at for at in range(len(data)) if data.startswith(stored, at)]
    assert len(found) == 2, "expected the two destination records, found %d" % len(found)
    utf8 = [at for at in found if data[at - 1] == 1]  # in force
    assert len(utf8) == 1, "no UTF8DESTINATION record"
    data[utf8[0] - 1] = 0
    ansi_at = [at for at in found if at != utf8[0]][0]
    data[ansi_at + 1:ansi_at + 1 + len(ansi)] = ansi
    with open(sfx, "wb") as f:
        f.write(data)


def unpack_prints_utf8(tools):
    """sfx-unpack writes each path it creates to a pipe as UTF-8, whatever
    the code page, and creates it under the same characters."""
    tools.use_locale("en_US.UTF-8")
    archive = tools.path("names.zip")
    with zipfile.ZipFile(archive, "w") as z:  # the UTF-8 flag for non-ASCII names
        z.writestr("\u041f\u0440\u0438\u0432\u0435\u0442/caf\u00e9.txt", b"bonjour\n")
    dest = tools.folder("dest")
    result = tools.run(tools.args.sfx_unpack, [tools.host_path(archive), tools.host_path(dest)])
    assert result.returncode == 0, "exit code %d: %r" % (result.returncode, result.stderr)
    created = os.path.join(dest, "\u041f\u0440\u0438\u0432\u0435\u0442", "caf\u00e9.txt")
    with open(created, "rb") as f:
        assert f.read() == b"bonjour\n"
    lines = result.stdout.replace(b"\r\n", b"\n").split(b"\n")
    assert tools.host_path(created).encode("utf-8") in lines, "printed %r" % result.stdout


CASES = {
    "name_cyrillic_ru": self_extractor_named("\u041d\u043e\u0432\u044b\u0439",
                                             "\u0443\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430", "ru_RU.UTF-8"),
    "name_cyrillic_en": self_extractor_named("\u041d\u043e\u0432\u044b\u0439",
                                             "\u0443\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430", "en_US.UTF-8"),
    "name_japanese_ja": self_extractor_named("\u4e00\u89a7\u8868", "\u8868", "ja_JP.UTF-8"),
    "destination_non_ascii": destination_non_ascii,
    "destination_beside_self_extractor": destination_beside_self_extractor,
    "unpack_prints_utf8": unpack_prints_utf8,
    "destination_drive_root": destination_on_a_drive(lambda letter: letter + ":\\", "s"),
    "destination_root": destination_on_a_drive(lambda letter: "\\", "r"),
    "destination_double_byte_ja": destination_double_byte,
}

if __name__ == "__main__":
    sys.exit(s.main(CASES, extra_arguments))
