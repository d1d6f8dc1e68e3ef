"""mksfx: the layout it writes, the settings it patches (checked by running
the result), the stubs and archives it refuses, and outputs that
sfx-unpack unpacks."""

import os
import re
import shutil
import struct
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402
from terminal import Terminal  # noqa: E402

def extra_arguments(parser):
    parser.add_argument("--sfx-unpack", required=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def unpacks_with_sfx_unpack(tools):
    source = s.sample_tree(tools.folder("source"))
    archive = s.zip_tree(source, tools.path("tree.zip"))
    output = tools.make_sfx(archive, tools.path("tree.exe" if tools.windows else "tree.run"))
    stub, zip_bytes, sfx = read(tools.stub), read(archive), read(output)
    # The stub's own copy of the marker (the constant it compares against)
    # must lie off the 512-byte boundaries the search looks at.
    copies = [m.start() for m in re.finditer(re.escape(s.MARKER), stub)]
    assert all(at % 512 != 0 for at in copies), "the stub holds the marker at %r" % copies
    marker_at = len(stub) + (-len(stub) % 512)
    assert sfx[:len(stub)] != b"" and len(sfx) == marker_at + 32 + len(zip_bytes), "unexpected length"
    assert sfx[len(stub):marker_at] == bytes(marker_at - len(stub)), "padding is not zeros"
    assert sfx[marker_at:marker_at + 32] == s.MARKER, "no marker at %d" % marker_at
    assert sfx[marker_at + 32:] == zip_bytes, "the archive was changed"
    dest = tools.folder("dest")
    result = tools.run(tools.args.sfx_unpack, [tools.host_path(output), tools.host_path(dest)])
    assert result.returncode == 0, "sfx-unpack failed: %r" % result.stderr
    s.assert_same_tree(source, dest)


def empty_archive(tools):
    """A self-extractor of an archive with no entries (an end record alone)
    extracts nothing and succeeds, run or given to sfx-unpack."""
    folder = tools.folder("work")
    archive = os.path.join(folder, "empty.zip")
    zipfile.ZipFile(archive, "w").close()
    output = tools.make_sfx(archive, os.path.join(folder, "empty.exe" if tools.windows else "empty.run"))
    dest = tools.path("dest")
    result = tools.run(tools.args.sfx_unpack, [tools.host_path(output), tools.host_path(dest)])
    assert result.returncode == 0, "sfx-unpack failed: %r" % result.stderr
    assert not os.path.exists(dest) or os.listdir(dest) == [], "sfx-unpack wrote something"
    result = tools.run_sfx(output, cwd=folder)
    assert result.returncode == 0, "the self-extractor failed: %r" % result.stderr
    assert sorted(os.listdir(folder)) == sorted([os.path.basename(archive), os.path.basename(output)]), \
        "the self-extractor wrote %r" % os.listdir(folder)


def default_stub(tools):
    beside = os.path.join(os.path.dirname(tools.mksfx), "sfx-stub.exe")
    sibling = os.path.join(os.path.dirname(tools.mksfx), "..", "..", "windows", "bin", "sfx-stub.exe")
    expected = beside if os.path.isfile(beside) else sibling
    if not os.path.isfile(expected):
        raise s.Skip("no Windows stub built beside mksfx")
    archive = s.one_file_zip(tools.path("one.zip"), "top")
    output = tools.path("one.exe")
    args = [tools.host_path(archive), tools.host_path(output)]
    result = tools.run(tools.mksfx, args)
    assert result.returncode == 0, result.stderr
    stub = read(expected)
    assert read(output)[:2] == b"MZ" and len(read(output)) >= len(stub), "not the Windows stub"


def refused(tools, archive, message, stub=None):
    output = tools.path("refused.out")
    result = tools.mksfx_run(archive, output, stub=stub)
    error = result.stderr.decode(errors="replace").replace("\r\n", "\n")
    assert result.returncode == 2, "exit code %d" % result.returncode
    # One line, or two when the refusal came at an entry (which it names).
    lines = error.splitlines()
    assert len(lines) in (1, 2) and all(line.startswith("mksfx: ") for line in lines), "not one line: %r" % error
    assert message in lines[0], "%r does not say %r" % (error, message)
    assert len(lines) == 1 or lines[1].startswith("mksfx: entry "), "%r names no entry" % error
    assert not os.path.exists(output), "an output was written"


def refuse_large_stub(tools):
    stub = tools.path("large-stub")
    with open(stub, "wb") as f:
        f.write(read(tools.stub) + bytes(600 * 1024 - len(read(tools.stub))))
    refused(tools, s.one_file_zip(tools.path("one.zip"), "top"), "512 KiB", stub)


def refuse_marker_copy(tools):
    image = read(tools.stub)
    image += bytes(-len(image) % 512) + s.MARKER + bytes(100)
    stub = tools.path("marked-stub")
    with open(stub, "wb") as f:
        f.write(image)
    refused(tools, s.one_file_zip(tools.path("one.zip"), "top"), "copy of the marker", stub)


def refuse_method(tools):
    refused(tools, s.zip_with_method(tools.path("method7.zip"), 7),
            "Unsupported method exception: unsupported compression method in zip reader.")
    result = tools.mksfx_run(s.zip_with_method(tools.path("method12.zip"), 12), tools.path("refused.out"))
    assert "mksfx: entry file.txt, method 12 (bzip2)" in result.stderr.decode(errors="replace"), result.stderr


def refuse_version(tools):
    archive = s.one_file_zip(tools.path("version.zip"), "top")
    info, data = s.raw_entries(archive)[0]
    info.extract_version = 63
    s.compose_zip(archive, [(info.filename, info, data)])
    refused(tools, archive, "Unsupported method exception: unsupported compression method in zip reader.")


def refuse_multi_disk(tools):
    archive = s.one_file_zip(tools.path("disks.zip"), "top")
    data = bytearray(read(archive))
    end = data.rfind(b"PK\x05\x06")
    struct.pack_into("<H", data, end + 4, 1)  # number of this disk
    with open(archive, "wb") as f:
        f.write(data)
    refused(tools, archive, "Unsupported format exception: expansion of segmented multi-part archives "
                            "not supported by zip reader.")


def refuse_not_zip(tools):
    path = tools.path("not.zip")
    with open(path, "wb") as f:
        f.write(b"this is not a zip file\n" * 100)
    refused(tools, path, "Bad format exception: cannot locate the central directory in zip reader.")


def usage(tools):
    result = tools.run(tools.mksfx, ["--help"])
    text = result.stdout.decode(errors="replace")
    assert result.returncode == 0, "exit code %d" % result.returncode
    for option in ("--stub", "--destination", "--no-confirmation", "--no-destination-dialog",
                   "--no-password-dialog", "--no-progress"):
        assert option in text, "--help does not mention " + option
    result = tools.run(tools.mksfx, ["--no-such-option", "a.zip", "b"])
    assert result.returncode == 2 and result.stderr.decode().count("\n") == 1, result.stderr


# ------------------------------------ options, checked by running (Linux)

def linux_only(tools):
    if tools.windows:
        raise s.Skip("the Windows stub's options are checked by the quiet and GUI suites")


def console_sfx(tools, options, password=None, refused=None):
    source = s.sample_tree(tools.folder("source"))
    archive = s.zip_tree(source, tools.path("tree.zip"), password=password, refused=refused)
    return source, tools.make_sfx(archive, tools.path("tree.run"), options)


def no_confirmation(tools):
    linux_only(tools)
    source, sfx = console_sfx(tools, ["--no-confirmation"])
    out = tools.folder("out")
    terminal = Terminal(sfx, [], out)
    terminal.expect("Extract to: ")
    assert b"[y/N]" not in terminal.output, "the confirmation was asked"
    terminal.send("\n")
    assert terminal.wait() == 0
    s.assert_same_tree(source, out)


def no_destination_dialog(tools):
    linux_only(tools)
    source, sfx = console_sfx(tools, ["--no-destination-dialog", "--destination", tools.path("fixed")])
    terminal = Terminal(sfx, [], tools.folder("cwd"))
    terminal.expect("[y/N] ")
    terminal.send("y\n")
    assert terminal.wait() == 0
    assert b"Extract to:" not in terminal.output, "the destination was asked"
    s.assert_same_tree(source, tools.path("fixed"))


def no_password_dialog(tools):
    linux_only(tools)
    _, sfx = console_sfx(tools, ["--no-password-dialog"], password="secret", refused="")
    terminal = Terminal(sfx, ["-q"], tools.folder("out"))
    assert terminal.wait() == s.EXIT_FAILURE_SHOWN
    assert b"Enter the password" not in terminal.output, "the password was asked"
    assert b"bad password" in terminal.output, terminal.output


def no_progress(tools):
    linux_only(tools)
    source, sfx = console_sfx(tools, ["--no-progress", "--no-confirmation", "--no-destination-dialog"])
    out = tools.folder("out")
    terminal = Terminal(sfx, [], out)
    assert terminal.wait() == 0
    assert terminal.output == b"", "something was shown: %r" % terminal.output
    s.assert_same_tree(source, out)


def with_progress(tools):
    linux_only(tools)
    source, sfx = console_sfx(tools, ["--no-confirmation", "--no-destination-dialog"])
    out = tools.folder("out")
    terminal = Terminal(sfx, [], out)
    assert terminal.wait() == 0
    assert b"100% " in terminal.output and b"guide.txt" in terminal.output, terminal.output
    s.assert_same_tree(source, out)


def destination_option(option, where):
    def case(tools):
        linux_only(tools)
        source, sfx = console_sfx(tools, option(tools))
        cwd = tools.folder("cwd")
        environment = dict(os.environ, TMPDIR=tools.folder("tmp"))
        result = s.subprocess.run([sfx, "-q"], cwd=cwd, env=environment, stdin=s.subprocess.DEVNULL,
                                  capture_output=True, timeout=120)
        assert result.returncode == 0, result.stderr
        s.assert_same_tree(source, where(tools))
    return case


CASES = {
    "unpack": unpacks_with_sfx_unpack,
    "empty_archive": empty_archive,
    "default_stub": default_stub,
    "refuse_large_stub": refuse_large_stub,
    "refuse_marker_copy": refuse_marker_copy,
    "refuse_method": refuse_method,
    "refuse_version": refuse_version,
    "refuse_multi_disk": refuse_multi_disk,
    "refuse_not_zip": refuse_not_zip,
    "usage": usage,
    "no_confirmation": no_confirmation,
    "no_destination_dialog": no_destination_dialog,
    "no_password_dialog": no_password_dialog,
    "no_progress": no_progress,
    "with_progress": with_progress,
    "destination_path": destination_option(lambda t: ["--destination", t.path("chosen") + "/"],
                                           lambda t: t.path("chosen")),
    "destination_temp": destination_option(lambda t: ["--destination", "temp"], lambda t: t.path("tmp")),
    "destination_current": destination_option(lambda t: ["--destination", "current"], lambda t: t.path("cwd")),
}

if __name__ == "__main__":
    sys.exit(s.main(CASES, extra_arguments))
