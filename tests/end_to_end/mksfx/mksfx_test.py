"""mksfx: the layout it writes, the settings it patches (checked by running
the result and by reading them back from the file), the stubs, archives
and options it refuses, OUTPUT kept or replaced, and sfx-unpack on its
output (unpacking, and --info)."""

import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402
import windows_image as w  # noqa: E402
from terminal import Terminal  # noqa: E402


def extra_arguments(parser):
    parser.add_argument("--sfx-unpack", required=True)
    parser.add_argument("--readme", required=True)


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
    # The Windows stub's resources are rebuilt, so its image may differ in
    # length from the stub; it ends where its sections do.
    image = w.PeFile(sfx).end_of_sections() if tools.windows else len(stub)
    marker_at = image + (-image % 512)
    assert len(sfx) == marker_at + 32 + len(zip_bytes), "unexpected length"
    assert sfx[image:marker_at] == bytes(marker_at - image), "padding is not zeros"
    assert sfx[marker_at:marker_at + 32] == s.MARKER, "no marker at %d" % marker_at
    assert sfx[marker_at + 32:] == zip_bytes, "the archive was changed"
    if not tools.windows:
        assert sfx[:len(stub)] == stub, "the Linux stub was changed without settings"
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
    """A stub past the search limit of its kind: 512 KiB for the Windows
    stub, 2 MiB for the Linux one."""
    limit = (512 if tools.windows else 2048) * 1024
    stub = tools.path("large-stub")
    with open(stub, "wb") as f:
        f.write(read(tools.stub) + bytes(limit + 88 * 1024 - len(read(tools.stub))))
    refused(tools, s.one_file_zip(tools.path("one.zip"), "top"), "%d bytes (%d KiB)" % (limit, limit // 1024), stub)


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


OPTIONS = ("--stub", "--force", "--destination", "--destination-code", "--no-destination-setting",
           "--no-confirmation", "--no-destination-dialog", "--no-password-dialog", "--no-progress", "--jobs",
           "--title", "--text", "--licence", "--run", "--temp-mode", "--overwrite", "--finish-message", "--icon",
           "--product", "--company", "--description", "--file-version", "--version", "--help", "-0", "--exclude",
           "--archive-only", "--build-jobs", "--encrypt", "--password-stdin")


def usage(tools):
    """Every option in --help and in the README's table of options."""
    result = tools.run(tools.mksfx, ["--help"])
    text = result.stdout.decode(errors="replace")
    assert result.returncode == 0, "exit code %d" % result.returncode
    with open(tools.args.readme, encoding="utf-8") as f:
        readme = f.read()
    table = readme[readme.index("### Options"):]
    table = table[:table.index("\n#")]
    for option in OPTIONS:
        assert re.search(r"(^|\s)%s(\s|=|$)" % re.escape(option), text, re.M), "--help does not mention " + option
        assert "| `%s" % option in table, "the README's table of options has no row for " + option
    result = tools.run(tools.mksfx, ["--no-such-option", "a.zip", "b"])
    assert result.returncode == 2 and result.stderr.decode().count("\n") == 1, result.stderr
    result = tools.run(tools.mksfx, ["--version"])
    assert result.returncode == 0 and re.fullmatch(rb"mksfx \d+\.\d+\.\d+\r?\n", result.stdout), result.stdout


# ------------------------------------ the settings, read back from the file

def windows_stub(tools):
    """The Windows stub: the one under test, or the one of the Windows build
    beside the native build (which the native mksfx takes by default)."""
    if tools.windows:
        return tools.stub
    sibling = os.path.join(os.path.dirname(tools.mksfx), "..", "..", "windows", "bin", "sfx-stub.exe")
    if not os.path.isfile(sibling):
        raise s.Skip("no Windows stub built beside mksfx")
    return os.path.abspath(sibling)


def run_package(tools):
    """A sample tree with a program to run, and its Zip file."""
    source = s.sample_tree(tools.folder("source"))
    os.makedirs(os.path.join(source, "bin"))
    with open(os.path.join(source, "bin", "setup tool.exe"), "wb") as f:
        f.write(b"not really a program\n")
    return source, s.zip_tree(source, tools.path("tree.zip"))


LICENCE = "Licence \u2014 \u041b\u0438\u0446\u0435\u043d\u0437\u0438\u044f\r\nYou may copy it.\r\n"


def every_setting(tools):
    """The options of every setting and what the settings record then holds."""
    licence = tools.path("licence.txt")
    with open(licence, "wb") as f:
        f.write(b"\xef\xbb\xbf" + LICENCE.encode("utf-8"))  # the byte order mark is dropped
    options = ["--title", "Setup \u00e9", "--text=--Install the tool?--", "--licence", tools.host_path(licence),
               "--run", '"bin/setup tool.exe" /S -x', "--temp-mode", "--overwrite", "newer", "--finish-message"]
    record = {"title": "Setup \u00e9", "text": "--Install the tool?--", "licence": LICENCE,
              "run": '"bin/setup tool.exe" /S -x', "temporary_mode": True, "overwrite": "newer",
              "finish_message": True}
    return options, record


VERSION_OPTIONS = ["--product", "Tool \u0416", "--company", "ACME Ltd.", "--description", "Sets the tool up",
                   "--file-version", "2.30.400.65535"]


def resources_read_back(tools):
    """Icon, version and settings of the Windows stub, read back from the
    self-extractor by a PE reader of the test's own; the rebuilt image
    keeps a valid layout and checksum, and (under Wine) still runs with -q."""
    stub = windows_stub(tools)
    source, archive = run_package(tools)
    icon = tools.path("tool.ico")
    images = w.sample_icon_images()
    with open(icon, "wb") as f:
        f.write(w.ico_file(images))
    options, record = every_setting(tools)
    output = tools.path("tool.exe")
    tools.make_sfx(archive, output, options + ["--icon", tools.host_path(icon)] + VERSION_OPTIONS, stub=stub)
    data = read(output)
    pe = w.PeFile(data)
    pe.check_layout()
    image = pe.end_of_sections()
    assert pe.stored_checksum() == pe.checksum(image), "the checksum does not match the image"
    assert len(data) - image <= 511 + 32 + os.path.getsize(archive), "more than padding, marker and archive"
    resources = pe.resources()
    assert [(width, height, bits, data) for width, height, bits, data in w.group_icon(resources)] == \
        [(size, size, bits, data) for size, data, bits in images], "the icon's images differ"
    numbers, product_numbers, texts = w.version_info(resources)
    assert numbers == product_numbers == (2, 30, 400, 65535), (numbers, product_numbers)
    for key, value in (("ProductName", "Tool \u0416"), ("CompanyName", "ACME Ltd."),
                       ("FileDescription", "Sets the tool up"), ("FileVersion", "2.30.400.65535"),
                       ("ProductVersion", "2.30.400.65535"), ("OriginalFilename", "sfx-stub.exe")):
        assert texts.get(key) == value, "%s is %r" % (key, texts.get(key))
    assert w.read_settings_record(w.resource(resources, w.RT_RCDATA, "SETTINGS")) == record
    # The resources of a fresh stub are all there, the dialogs among them.
    fresh = w.PeFile(read(stub)).resources()
    for kind, name in ((w.RT_RCDATA, "DESTINATION"), (w.RT_RCDATA, "UTF8DESTINATION"), (w.RT_RCDATA, "JOBS"),
                       (w.RT_DIALOG, "CONFIRMATION"), (w.RT_DIALOG, "PROGRESS")):
        assert w.resource(resources, kind, name) == w.resource(fresh, kind, name), name
    assert w.resource(fresh, w.RT_RCDATA, "SETTINGS") is None, "a fresh stub carries settings"
    if tools.windows:
        # Settings that leave -q as it is (no licence, nothing to run).
        output = tools.make_sfx(archive, tools.path("runs.exe"), ["--icon", tools.host_path(icon), "--title", "T",
                                                                   "--text", "Go?"] + VERSION_OPTIONS, stub=stub)
        dest = tools.folder("dest")
        result = tools.run_sfx(output, cwd=dest)
        assert result.returncode == 0, "the rebuilt self-extractor failed: %r" % result.stderr
        s.assert_same_tree(source, dest)


def linux_settings(tools):
    """The Linux stub's settings field holds the settings record, and a
    self-extractor with settings still runs with -q."""
    linux_only(tools)
    source, archive = run_package(tools)
    options, record = every_setting(tools)
    output = tools.make_sfx(archive, tools.path("tree.run"), options)
    assert w.read_settings_record(w.linux_settings_record(read(output))) == record
    assert w.read_settings_record(w.linux_settings_record(read(tools.stub))) == {}, "a fresh stub carries settings"
    # Settings that leave -q as it is (no licence, nothing to run).
    output = tools.make_sfx(archive, tools.path("runs.run"), ["--title", "T", "--text", "Go?"])
    dest = tools.folder("dest")
    result = tools.run_sfx(output, cwd=dest)
    assert result.returncode == 0, "the self-extractor failed: %r" % result.stderr
    s.assert_same_tree(source, dest)


# ------------------------------------------------ refusals, OUTPUT, the line

def broken_icons():
    """Named damage done to one good .ico file."""
    good = w.ico_file(w.sample_icon_images())
    images = w.sample_icon_images()

    def patched(at, value):
        data = bytearray(good)
        data[at:at + len(value)] = value
        return bytes(data)

    return {
        "icon_cut_short": good[:len(good) - 100],
        "icon_not_an_icon": patched(2, struct.pack("<H", 2)),
        "icon_without_images": good[:4] + struct.pack("<H", 0),
        "icon_image_beyond_the_file": patched(6 + 12, struct.pack("<I", len(good))),
        "icon_of_8_pixels": w.ico_file([(8, w.bmp_image(8), 32)]),
        "icon_bitmap_not_its_size": w.ico_file([(32, w.bmp_image(48), 32)]),
        "icon_png_not_its_size": w.ico_file([(48, w.png_image(32), 32)]),
        "icon_bitmap_header_damaged": w.ico_file([(32, b"\x05" + w.bmp_image(32)[1:], 32)]),
        "icon_empty_file": b"",
        "icon_entries_cut_off": good[:6 + 16 * len(images) - 1],
    }


def refusal_rows(tools):
    """(name, options, message, Windows stub only) of the settings mksfx refuses."""
    def write(name, data):
        with open(tools.path(name), "wb") as f:
            f.write(data)
        return tools.host_path(tools.path(name))

    rows = [
        ("run_absolute", ["--run", "/bin/setup tool.exe"], "is absolute", False),
        ("run_absolute_windows", ["--run", "C:\\bin\\setup.exe"], "is absolute", False),
        ("run_backslash_absolute", ["--run", "\\bin\\setup tool.exe"], "is absolute", False),
        ("run_dot_dot", ["--run", "bin/../../setup.exe"], "holds ..", False),
        ("run_no_entry", ["--run", "bin/missing.exe"], "holds no file bin/missing.exe", False),
        ("run_a_folder", ["--run", "docs"], "holds no file docs", False),
        ("run_empty_program", ["--run", '"" -x'], "needs a program", False),
        ("temp_mode_without_run", ["--temp-mode"], "--temp-mode needs --run", False),
        ("value_is_an_option", ["--destination", "--no-confirmation"], "is an option", False),
        ("value_is_help", ["--title", "-h"], "is an option", False),
        ("value_missing", ["--title"], "needs a value", False),
        ("flag_with_a_value", ["--force=yes"], "takes no value", False),
        ("empty_title", ["--title="], "--title needs a text", False),
        ("overwrite_unknown", ["--overwrite", "always"], "never, replace or newer", False),
        ("licence_not_utf8", ["--licence", write("latin1.txt", b"Licence caf\xe9\n")], "not UTF-8", False),
        ("licence_with_nul", ["--licence", write("with-nul.txt", b"Licence\0\n")], "not UTF-8", False),
        ("licence_empty", ["--licence", write("empty.txt", b"")], "is empty", False),
        ("licence_missing", ["--licence", tools.host_path(tools.path("none.txt"))], "cannot open the licence", False),
        ("settings_over_64_KiB", ["--licence", write("long.txt", b"x" * 65536)], "more than the 65536", False),
        ("version_three_parts", ["--file-version", "1.2.3"], "A.B.C.D", True),
        ("version_five_parts", ["--file-version", "1.2.3.4.5"], "A.B.C.D", True),
        ("version_too_large", ["--file-version", "1.2.3.65536"], "A.B.C.D", True),
        ("version_not_numbers", ["--file-version", "1.2.x.4"], "A.B.C.D", True),
        ("version_signed", ["--file-version", "1.+2.3.4"], "A.B.C.D", True),
        ("version_empty_part", ["--file-version", "1..3.4"], "A.B.C.D", True),
    ]
    rows += [(name, ["--icon", write(name + ".ico", data)], "--icon", True) for name, data in broken_icons().items()]
    if not tools.windows:
        rows.append(("icon_for_the_linux_stub", ["--icon", write("good.ico", w.ico_file(w.sample_icon_images()))],
                     "Linux stub has no icon", False))
    return rows


def assert_refused(tools, options, message, stub=None, output=None):
    """mksfx refuses with one line and exit 2, and leaves the folder of
    OUTPUT as it found it."""
    folder = os.path.dirname(output) if output else tools.folder("out")
    output = output or os.path.join(folder, "refused.exe")
    before = sorted(os.listdir(folder))
    archive = tools.path("tree.zip")
    result = tools.mksfx_run(archive, output, options, stub=stub)
    error = result.stderr.decode(errors="replace").replace("\r\n", "\n")
    assert result.returncode == 2, "exit code %d: %r" % (result.returncode, error)
    assert error.count("\n") == 1 and error.startswith("mksfx: "), "not one line: %r" % error
    assert message in error, "%r does not say %r" % (error, message)
    assert result.stdout == b"", "printed %r" % result.stdout
    assert sorted(os.listdir(folder)) == before, "the folder of OUTPUT changed: %r" % os.listdir(folder)


def refusals(tools):
    """Every setting mksfx refuses: one line, exit 2, nothing written."""
    run_package(tools)
    for name, options, message, windows_only in refusal_rows(tools):
        try:
            assert_refused(tools, options, message, stub=windows_stub(tools) if windows_only else None)
        except AssertionError as failure:
            raise AssertionError("%s: %s" % (name, failure))


def result_past_limit(tools):
    """An icon too large for the 512 KiB the Windows stub's archive is
    searched in: refused with both sizes."""
    stub = windows_stub(tools)
    s.one_file_zip(tools.path("tree.zip"), "top")
    noise = os.urandom(256 * 256 * 4)
    large = w.png_image(256)[:33] + struct.pack(">I", len(noise)) + b"IDAT" + noise + b"\0\0\0\0"
    icon = tools.path("large.ico")
    with open(icon, "wb") as f:
        f.write(w.ico_file([(256, large, 32), (256, large, 32)]))
    assert_refused(tools, ["--icon", tools.host_path(icon)], "524288 bytes (512 KiB)", stub=stub)
    result = tools.mksfx_run(tools.path("tree.zip"), tools.path("out", "x.exe"), ["--icon", tools.host_path(icon)],
                             stub=stub)
    sizes = [int(n) for n in re.findall(rb"\d+", result.stderr)]
    assert any(size > 524288 for size in sizes), "the stub's size is not named: %r" % result.stderr


def force(tools):
    """An existing OUTPUT is refused and kept; --force replaces it; a
    replacement that fails keeps it too, and leaves no temporary."""
    source, archive = run_package(tools)
    folder = tools.folder("out")
    output = os.path.join(folder, "tree.exe" if tools.windows else "tree.run")
    with open(output, "wb") as f:
        f.write(b"precious")
    assert_refused(tools, [], "exists; --force replaces it", output=output)
    assert read(output) == b"precious", "OUTPUT was changed"
    result = tools.mksfx_run(archive, output, ["--force"])
    assert result.returncode == 0, result.stderr
    assert sorted(os.listdir(folder)) == [os.path.basename(output)], os.listdir(folder)
    dest = tools.folder("dest")
    result = tools.run(tools.args.sfx_unpack, [tools.host_path(output), tools.host_path(dest)])
    assert result.returncode == 0, result.stderr
    s.assert_same_tree(source, dest)
    # A folder in OUTPUT's place cannot be replaced: the rename fails.
    taken = tools.folder("out", "taken")
    with open(os.path.join(taken, "inside.txt"), "wb") as f:
        f.write(b"kept")
    before = sorted(os.listdir(folder))
    result = tools.mksfx_run(archive, taken, ["--force"])
    assert result.returncode == 2 and result.stderr.decode().count("\n") == 1, result.stderr
    assert sorted(os.listdir(folder)) == before and os.listdir(taken) == ["inside.txt"], os.listdir(folder)


def success_line(tools):
    """One line on standard output: the size, the entries, the settings."""
    _, archive = run_package(tools)
    output = tools.path("tree.exe" if tools.windows else "tree.run")
    result = tools.mksfx_run(archive, output, ["--title", "T", "--no-progress", "--jobs", "2"])
    assert result.returncode == 0 and result.stderr == b"", result.stderr
    line = result.stdout.decode().replace("\r\n", "\n")
    assert line.count("\n") == 1, "not one line: %r" % line
    entries = len(zipfile.ZipFile(archive).infolist())
    assert "%d bytes" % os.path.getsize(output) in line and "%d entries" % entries in line, line
    assert "settings: title, no-progress, jobs" in line, line
    result = tools.mksfx_run(archive, tools.path("plain.exe" if tools.windows else "plain.run"))
    assert "settings: none" in result.stdout.decode(), result.stdout


# ------------------------------------------------------------ sfx-unpack --info

def info(tools, path):
    result = tools.run(tools.args.sfx_unpack, ["--info", tools.host_path(path)])
    assert result.returncode == 0, "--info failed: %r" % result.stderr
    lines = result.stdout.decode("utf-8").replace("\r\n", "\n").splitlines()
    return dict(line.split(": ", 1) for line in lines)


def assert_says(found, expected):
    """Every line expected is there with its value."""
    mismatched = {key: (found.get(key), value) for key, value in expected.items() if found.get(key) != value}
    assert not mismatched, "(found, expected): %r" % mismatched


def info_windows(tools):
    """--info on a Windows self-extractor names every setting, and on the
    same file signed after mksfx too, which still runs with -q."""
    stub = windows_stub(tools)
    _, archive = run_package(tools)
    icon = tools.path("tool.ico")
    with open(icon, "wb") as f:
        f.write(w.ico_file(w.sample_icon_images()))
    options, _ = every_setting(tools)
    output = tools.make_sfx(archive, tools.path("tool.exe"),
                            options + VERSION_OPTIONS + ["--icon", tools.host_path(icon), "--destination", "C:\\Tools",
                                                         "--no-confirmation", "--jobs", "3"], stub=stub)
    expected = {
        "kind": "a self-extractor", "stub": "Windows (PE)", "destination": "C:\\Tools", "confirmation": "skipped",
        "destination dialog": "shown", "progress": "shown", "jobs": "3", "title": "Setup \u00e9",
        "text": "--Install the tool?--", "licence": "%d bytes" % len(LICENCE.encode("utf-8")),
        "run": '"bin/setup tool.exe" /S -x', "temporary mode": "yes", "overwrite": "newer", "finish message": "yes",
        "icon": "16x16, 32x32, 48x48, 256x256", "product": "Tool \u0416", "company": "ACME Ltd.",
        "description": "Sets the tool up", "file version": "2.30.400.65535 (text 2.30.400.65535)",
        "entries": "%d (%d files, %d folders)" % entries_of(archive), "signed": "no",
    }
    found = info(tools, output)
    assert_says(found, expected)
    data = read(output)
    marker = next(at for at in range(0, len(data), 512) if data[at:at + 32] == s.MARKER)
    assert int(found["archive offset"]) == marker + 32, found["archive offset"]
    # Signed after mksfx: still read, and (under Wine) still run.
    plain = tools.make_sfx(archive, tools.path("plain.exe"), ["--title", "Signed"], stub=stub)
    key, certificate, signed = tools.path("key.pem"), tools.path("cert.pem"), tools.path("signed.exe")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
                    "-days", "2", "-subj", "/CN=sfx test"], check=True, capture_output=True, timeout=120)
    subprocess.run(["osslsigncode", "sign", "-certs", certificate, "-key", key, "-in", plain, "-out", signed],
                   check=True, capture_output=True, timeout=120)
    found = info(tools, signed)
    assert found["signed"] == "yes" and found["title"] == "Signed" and found["entries"] == expected["entries"], found
    if tools.windows:
        dest = tools.folder("dest")
        result = tools.run_sfx(signed, cwd=dest)
        assert result.returncode == 0, "the signed self-extractor failed: %r" % result.stderr
        assert os.path.isfile(os.path.join(dest, "bin", "setup tool.exe")), os.listdir(dest)


def entries_of(archive):
    infos = zipfile.ZipFile(archive).infolist()
    folders = sum(1 for i in infos if i.is_dir())
    return len(infos), len(infos) - folders, folders


def info_linux(tools):
    """--info on a Linux self-extractor, with and without settings."""
    linux_only(tools)
    _, archive = run_package(tools)
    options, _ = every_setting(tools)
    output = tools.make_sfx(archive, tools.path("tree.run"), options + ["--destination", "temp", "--no-progress"])
    found = info(tools, output)
    expected = {"stub": "Linux (ELF)", "destination": "the temporary folder", "progress": "skipped",
                "confirmation": "shown", "jobs": "0 (one for every processor)", "title": "Setup \u00e9",
                "run": '"bin/setup tool.exe" /S -x', "overwrite": "newer", "temporary mode": "yes",
                "entries": "%d (%d files, %d folders)" % entries_of(archive)}
    assert_says(found, expected)
    assert "icon" not in found, "a Linux stub with an icon"
    plain = info(tools, tools.make_sfx(archive, tools.path("plain.run")))
    assert plain["title"] == "(not set)" and plain["overwrite"] == "never" and plain["finish message"] == "no", plain


def info_plain_zip(tools):
    """--info on a plain Zip file says so, and counts its entries; so it
    does behind a stub it does not know."""
    _, archive = run_package(tools)
    found = info(tools, archive)
    assert found["kind"] == "a plain Zip archive, no self-extractor", found
    assert found["entries"] == "%d (%d files, %d folders)" % entries_of(archive), found
    assert "stub" not in found and "title" not in found, found
    # Behind a stub that is none of ours, the archive is found all the same.
    with open(tools.path("other stub"), "wb") as f:
        f.write(b"\x7fELF not a stub of ours" * 40)
    found = info(tools, s.handmade_sfx(tools.path("other stub"), archive, tools.path("other.exe")))
    assert found["kind"] == "a self-extractor" and found["stub"].startswith("not one of this system's"), found
    assert found["entries"] == "%d (%d files, %d folders)" % entries_of(archive), found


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
    "resources_read_back": resources_read_back,
    "linux_settings": linux_settings,
    "refusals": refusals,
    "result_past_limit": result_past_limit,
    "force": force,
    "success_line": success_line,
    "info_windows": info_windows,
    "info_linux": info_linux,
    "info_plain_zip": info_plain_zip,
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
