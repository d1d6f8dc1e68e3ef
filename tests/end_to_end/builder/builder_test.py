"""mksfx making the archive itself from files and folders: trees extracted
by our stub, sfx-unpack and the peers (Info-ZIP unzip, 7-Zip, bsdtar,
Python's zipfile) as they were, every peer's test mode, the same bytes for
the same files (any number of threads, any time zone with
SOURCE_DATE_EPOCH, the native and the Windows build), Zip64, the pieced
entry's index, bad input refused by name, the progress line and the
success line."""

import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import termios
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402
from terminal import Terminal  # noqa: E402


def extra_arguments(parser):
    parser.add_argument("--sfx-unpack", required=True)
    parser.add_argument("--readme", required=True)
    # The other build's mksfx (the Windows one, from the native build), and
    # the launcher it runs with.
    parser.add_argument("--other-mksfx", default="")
    parser.add_argument("--wine-run", default="")


PIECE_THRESHOLD = 4 << 20
PIECE_INDEX_TAG = 0x4950
# 2011-03-13 07:06:42 UTC: the time of everything that is not about times.
ORDINARY_TIME = 1300000002
# Before 1980, which DOS times cannot hold, and after 2038, which the
# extended timestamp cannot hold (even seconds, so that DOS time keeps it).
TIMES = {"times/1975.txt": 171892801, "times/2040.txt": 2214381602}


def utc_environment(**extra):
    """Every program of a case in UTC and in a UTF-8 locale: the peers then
    read DOS times as mksfx wrote them and make non-ASCII names."""
    environment = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8", LANG="C.UTF-8")
    environment.pop("DISPLAY", None)
    environment.pop("SOURCE_DATE_EPOCH", None)
    environment.update(extra)
    return environment


def text(size, seed):
    rows, length, row = [], 0, 0
    while length < size:
        rows.append(b"row %d of file %d, value %d\n" % (row, seed, (row * 7919 + seed) % 10007))
        length += len(rows[-1])
        row += 1
    return b"".join(rows)[:size]


def noise(size, seed):
    import random
    return random.Random(seed).randbytes(size)


def make_tree(root, executables=True):
    """Empty folders and files, executables, non-ASCII names, a text file
    and a noise file above the piece threshold, times before 1980 and
    after 2038.  With executables false every file is 0644 (what
    mksfx.exe stores for any)."""
    files = {
        "readme.txt": text(5000, 1),
        "empty.txt": b"",
        "bin/run.sh": b"#!/bin/sh\necho run\n",
        "bin/tool": noise(3000, 2),
        "docs/guide.md": text(120000, 3),
        "names/café.txt": b"caf\xc3\xa9\n",
        "names/日本語/ファイル.txt": text(700, 4),
        "names/emoji 😀.txt": b"smile\n",
        "names/Ärger.txt": b"",
        "data/large.log": text((9 << 20) + 12345, 5),
        "data/noise.bin": noise((5 << 20) + 3, 6),
        "data/small-noise.bin": noise(100000, 7),
        "times/1975.txt": b"old\n",
        "times/2040.txt": b"new\n",
    }
    s.write_files(root, files)
    for name in files:
        os.chmod(os.path.join(root, *name.split("/")), 0o755 if executables and name.startswith("bin/") else 0o644)
    for folder in ("docs/empty folder", "deep/a/b/c/empty"):
        os.makedirs(os.path.join(root, *folder.split("/")))
    for folder, subfolders, names in os.walk(root, topdown=False):
        for name in names + subfolders:
            relative = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            when = TIMES.get(relative, ORDINARY_TIME)
            os.utime(os.path.join(folder, name), (when, when))
    os.utime(root, (ORDINARY_TIME, ORDINARY_TIME))
    return root


def listing(root):
    """{relative path: (bytes or None for a folder, mode, whole seconds)}."""
    result = {}
    for folder, subfolders, names in os.walk(root):
        for name in subfolders + names:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            data = None
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    data = f.read()
            result[os.path.relpath(path, root).replace(os.sep, "/")] = (data, stat.S_IMODE(info.st_mode),
                                                                         int(info.st_mtime))
    return result


def assert_same_tree(source, extracted, label, modes=None, times=True):
    """The extracted tree holds what source holds, byte for byte; with
    modes, each node's mode is modes(name, is folder, source mode); with
    times, every file's modification time to the second."""
    expected, actual = listing(source), listing(extracted)
    missing = sorted(set(expected) - set(actual))
    extra = sorted(set(actual) - set(expected))
    assert not missing and not extra, "%s: missing %s, extra %s" % (label, missing, extra)
    for name, (data, mode, when) in expected.items():
        got = actual[name]
        assert got[0] == data, "%s: %s differs" % (label, name)
        if modes:
            want = modes(name, data is None, mode)
            assert got[1] == want, "%s: %s has mode %o, not %o" % (label, name, got[1], want)
        if times and data is not None:
            assert got[2] == when, "%s: %s has time %d, not %d" % (label, name, got[2], when)


def as_made(tools):
    """The modes an archive of this build restores: the source's, or for
    mksfx.exe 0644 files and 0755 folders."""
    if tools.windows:
        return lambda name, folder, mode: 0o755 if folder else 0o644
    return lambda name, folder, mode: mode


def mksfx(tools, inputs, output, options=(), env=None, stub=True):
    args = list(options)
    if stub:
        args += ["--stub", tools.host_path(tools.stub)]
    args += [tools.host_path(path) for path in inputs] + [tools.host_path(output)]
    return tools.run(tools.mksfx, args, env=env or utc_environment())


def made(tools, inputs, output, options=(), env=None, stub=True):
    result = mksfx(tools, inputs, output, options, env, stub)
    assert result.returncode == 0, "mksfx failed: %r" % result.stderr
    assert result.stderr == b"", "mksfx said %r" % result.stderr
    return output


def archive_of(tools, name="tree"):
    source = make_tree(tools.folder("source", name), executables=not tools.windows)
    return source, made(tools, [source], tools.path(name + ".zip"), ["--archive-only"], stub=False)


def run_peer(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, env=utc_environment(), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=600)
    assert result.returncode == 0, "%s failed: %r" % (command[0], result.stderr[-2000:])
    return result


def central_entries(archive):
    """{name: (compressed size, extra field)} of the central directory, by
    zipfile's reading of it."""
    with zipfile.ZipFile(archive) as z:
        return {info.filename: (info.compress_size, info.extra, info.file_size) for info in z.infolist()}


def piece_index(extra):
    """[(compressed, uncompressed)] of the entry's piece index, or None."""
    found = s.extra_blocks(extra).get(PIECE_INDEX_TAG)
    if found is None:
        return None
    block = found[1]
    assert block[0] == 1 and (len(block) - 1) % 16 == 0, "a damaged index"
    return [struct.unpack_from("<QQ", block, 1 + 16 * i) for i in range((len(block) - 1) // 16)]


# ---------------------------------------------------------------- round trips

def round_trip_stub(tools):
    """The tree, made into a self-extractor, extracted by the stub: the same
    bytes and file times (and modes, where the stub makes files natively)."""
    source = make_tree(tools.folder("source", "tree"), executables=not tools.windows)
    sfx = made(tools, [source], tools.path("tree.exe" if tools.windows else "tree.run"))
    os.chmod(sfx, 0o755)
    dest = tools.folder("dest")
    program = tools.host_path(sfx) if tools.windows else sfx
    result = tools.run(program, ["-q"], cwd=dest, env=utc_environment())
    assert result.returncode == 0, "the self-extractor failed: %r" % result.stderr
    assert_same_tree(os.path.dirname(source), dest, "stub", None if tools.windows else as_made(tools))


def round_trip_peers(tools):
    """The plain archive extracted by sfx-unpack (one job and the default),
    unzip, 7z, bsdtar and Python's zipfile: the same tree, modes and times
    where each keeps them (Python's zipfile keeps neither)."""
    source, archive = archive_of(tools)
    top = os.path.dirname(source)
    host = tools.host_path(archive)
    extractors = [
        ("sfx-unpack", lambda out: tools.run(tools.args.sfx_unpack, [host, tools.host_path(out)], env=utc_environment()),
         True),
        ("sfx-unpack --jobs 1",
         lambda out: tools.run(tools.args.sfx_unpack, ["--jobs", "1", host, tools.host_path(out)], env=utc_environment()),
         True),
        ("unzip", lambda out: run_peer(["unzip", "-q", archive, "-d", out]), True),
        ("7z", lambda out: run_peer(["7z", "x", "-y", "-bd", "-o" + out, archive]), True),
        ("bsdtar", lambda out: run_peer(["bsdtar", "-xf", archive, "-C", out]), True),
        ("zipfile", lambda out: zipfile.ZipFile(archive).extractall(out), False),
    ]
    for label, extract, keeps in extractors:
        out = tools.folder("out-" + label.replace(" ", "_"))
        result = extract(out)
        if isinstance(result, subprocess.CompletedProcess):
            assert result.returncode == 0, "%s failed: %r" % (label, result.stderr)
        native_files = label.startswith("sfx-unpack") and tools.windows
        modes = as_made(tools) if keeps and not native_files else None
        assert_same_tree(top, out, label, modes, times=keeps)


def peer_test_modes(tools):
    """unzip -t, 7z t and Python's testzip pass; the pieced entries carry
    an index that adds up, the others none."""
    source, archive = archive_of(tools)
    assert b"No errors detected" in run_peer(["unzip", "-t", archive]).stdout
    assert b"Everything is Ok" in run_peer(["7z", "t", archive]).stdout
    assert zipfile.ZipFile(archive).testzip() is None
    entries = central_entries(archive)
    for name, (compressed, extra, size) in entries.items():
        pieces = piece_index(extra)
        if size > PIECE_THRESHOLD:
            assert pieces, "%s has no piece index" % name
            assert sum(p[0] for p in pieces) == compressed and sum(p[1] for p in pieces) == size, name
            assert all(p[1] == 1 << 20 for p in pieces[:-1]), "%s: pieces of %r" % (name, pieces)
        else:
            assert pieces is None, "%s has a piece index" % name
    # Noise is kept in stored blocks inside its deflated entry; small noise
    # is stored.
    with zipfile.ZipFile(archive) as z:
        assert z.getinfo("tree/data/noise.bin").compress_type == zipfile.ZIP_DEFLATED
        assert z.getinfo("tree/data/small-noise.bin").compress_type == zipfile.ZIP_STORED
        assert z.getinfo("tree/docs/guide.md").compress_type == zipfile.ZIP_DEFLATED


def names_and_flags(tools):
    """UTF-8 names carry bit 11, ASCII ones do not; folders end in "/";
    every entry is made on Unix; the entries are sorted by name."""
    source, archive = archive_of(tools)
    with zipfile.ZipFile(archive) as z:
        infos = z.infolist()
    names = [info.filename for info in infos]
    assert names == sorted(names, key=lambda n: n.encode()), names
    for info in infos:
        ascii_name = all(ord(c) < 128 for c in info.filename)
        assert bool(info.flag_bits & 0x800) == (not ascii_name), info.filename
        assert info.create_system == 3, info.filename
    assert "tree/docs/empty folder/" in names and "tree/deep/a/b/c/empty/" in names


# ---------------------------------------------------------------- determinism

def determinism(tools):
    """The same tree twice, with one thread and with the default: the same
    bytes; with SOURCE_DATE_EPOCH, the same bytes in two time zones, whose
    DOS times differ without it."""
    source = make_tree(tools.folder("source", "tree"), executables=not tools.windows)
    first = made(tools, [source], tools.path("first.zip"), ["--archive-only"], stub=False)
    second = made(tools, [source], tools.path("second.zip"), ["--archive-only", "--build-jobs", "1"], stub=False)
    assert s_read(first) == s_read(second), "one thread made other bytes"
    epoch = str(ORDINARY_TIME + 3600)
    zones = ("UTC", "JST-9")
    epoched = [made(tools, [source], tools.path("epoch-%d.zip" % i), ["--archive-only"], stub=False,
                    env=utc_environment(TZ=zone, SOURCE_DATE_EPOCH=epoch)) for i, zone in enumerate(zones)]
    assert s_read(epoched[0]) == s_read(epoched[1]), "SOURCE_DATE_EPOCH did not keep the time zone out"
    with zipfile.ZipFile(epoched[0]) as z:
        for info in z.infolist():
            # No stored time later than the epoch; the 2040 file is clamped.
            assert info.date_time <= (2011, 3, 13, 8, 6, 42), (info.filename, info.date_time)
    zoned = [made(tools, [source], tools.path("zone-%d.zip" % i), ["--archive-only"], stub=False,
                  env=utc_environment(TZ=zone)) for i, zone in enumerate(zones)]
    assert s_read(zoned[0]) != s_read(zoned[1]), "the time zone changes nothing: the test proves nothing"


def s_read(path):
    with open(path, "rb") as f:
        return f.read()


def native_and_windows(tools):
    """mksfx and mksfx.exe make the same bytes of a tree of files 0644 and
    folders 0755."""
    if tools.windows or not tools.args.other_mksfx or not os.path.isfile(tools.args.other_mksfx):
        raise s.Skip("no Windows build beside the native one")
    source = make_tree(tools.folder("source", "tree"), executables=False)
    native = made(tools, [source], tools.path("native.zip"), ["--archive-only"], stub=False)
    windows = tools.path("windows.zip")
    # The prefix of the run (make test's), else one of this case's own.
    own_prefix = "WINEPREFIX" not in os.environ
    environment = utc_environment(WINEPREFIX=os.environ.get("WINEPREFIX", tools.path("wine")))
    # Into files, not pipes: Wine's background processes keep what they
    # inherit open long after the program ends.
    with open(tools.path("wine.out"), "wb") as out, open(tools.path("wine.err"), "wb") as err:
        result = subprocess.run([tools.args.wine_run, tools.args.other_mksfx, "--archive-only",
                                 "Z:" + source.replace("/", "\\"), "Z:" + windows.replace("/", "\\")],
                                env=environment, stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=600)
    if own_prefix:
        subprocess.run(["wineserver", "-k"], env=environment, stderr=subprocess.DEVNULL)
    assert result.returncode == 0, "mksfx.exe failed: %r" % s_read(tools.path("wine.err"))
    assert s_read(native) == s_read(windows), "the builds made other bytes"


# ---------------------------------------------------------------- Zip64

def zip64_entries(tools):
    """70,000 empty files in folders of 1,000: a Zip64 end record, every
    entry listed by the peers and (natively) extracted by sfx-unpack."""
    root = tools.folder("source", "many")
    for folder in range(70):
        path = os.path.join(root, "d%02d" % folder)
        os.makedirs(path)
        for i in range(1000):
            open(os.path.join(path, "f%04d" % i), "wb").close()
    archive = made(tools, [root], tools.path("many.zip"), ["--archive-only"], stub=False)
    data = s_read(archive)
    assert data[-22:-18] == b"PK\x05\x06" and data[-42:-38] == b"PK\x06\x07", "no Zip64 end records"
    assert struct.unpack_from("<H", data, len(data) - 12)[0] == 0xFFFF, "the end record's count is no marker"
    with zipfile.ZipFile(archive) as z:
        assert len(z.infolist()) == 70071
    run_peer(["unzip", "-t", "-qq", archive])
    if not tools.windows:
        out = tools.folder("out")
        result = tools.run(tools.args.sfx_unpack, [archive, out])
        assert result.returncode == 0, result.stderr
        assert sum(len(files) for _, _, files in os.walk(out)) == 70000


def zip64_large(tools):
    """A sparse file of 4.5 GiB: Zip64 in its local and central header,
    pieces of 2 MiB (as 1 MiB ones would be too many to list), extracted
    whole by sfx-unpack, which checks its CRC-32."""
    root = tools.folder("source", "large")
    size = (9 << 29) + 7
    with open(os.path.join(root, "sparse.bin"), "wb") as f:
        f.truncate(size)
    archive = made(tools, [root], tools.path("large.zip"), ["--archive-only"], stub=False)
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo("large/sparse.bin")
        assert info.file_size == size and info.extract_version == 45
    pieces = piece_index(central_entries(archive)["large/sparse.bin"][1])
    assert len(pieces) == (size + (2 << 20) - 1) // (2 << 20) and pieces[0][1] == 2 << 20, len(pieces)
    with open(archive, "rb") as f:
        local = f.read(30 + len("large/") + 64)
    name_length, extra_length = struct.unpack_from("<HH", local, 26)
    assert local[30:30 + name_length] == b"large/", local[30:30 + name_length]
    # The first local header is the folder's; the file's follows it.
    with open(archive, "rb") as f:
        f.seek(30 + name_length + extra_length)
        local = f.read(30 + 64)
    assert struct.unpack_from("<II", local, 18) == (0xFFFFFFFF, 0xFFFFFFFF), "no Zip64 markers in the local header"
    name_length = struct.unpack_from("<H", local, 26)[0]
    tag, block, uncompressed, compressed = struct.unpack_from("<HHQQ", local, 30 + name_length)
    assert (tag, block, uncompressed) == (1, 16, size) and compressed == info.compress_size, "a wrong Zip64 block"
    out = tools.folder("out")
    result = tools.run(tools.args.sfx_unpack, [tools.host_path(archive), tools.host_path(out)])
    assert result.returncode == 0, result.stderr
    extracted = os.path.join(out, "large", "sparse.bin")
    assert os.path.getsize(extracted) == size
    os.remove(extracted)


# ---------------------------------------------------------------- what is stored

def contents_and_exclusions(tools):
    """DIR/. stores what DIR holds at the top; --exclude leaves out names at
    any depth, anchored names, and folders with all below them."""
    source = make_tree(tools.folder("source", "tree"))
    contents = source + os.sep + "."
    archive = made(tools, [contents], tools.path("top.zip"),
                   ["--archive-only", "--exclude", "*.bin", "--exclude", "names/", "--exclude", "deep/a"], stub=False)
    names = set(zipfile.ZipFile(archive).namelist())
    assert "readme.txt" in names and "bin/run.sh" in names and "deep/" in names, sorted(names)
    assert not any(n.endswith(".bin") for n in names), sorted(names)
    assert not any(n.startswith("names/") or n.startswith("deep/a") for n in names), sorted(names)


def links_followed(tools):
    """A link to a file and one to a folder are stored as what they lead
    to, each with a note naming it."""
    if tools.windows:
        raise s.Skip("Wine shows Unix links as the files they lead to")
    root = tools.folder("source", "linked")
    with open(os.path.join(root, "target.txt"), "wb") as f:
        f.write(b"target\n")
    os.makedirs(os.path.join(root, "folder"))
    with open(os.path.join(root, "folder", "inside.txt"), "wb") as f:
        f.write(b"inside\n")
    os.symlink("target.txt", os.path.join(root, "file-link"))
    os.symlink("folder", os.path.join(root, "folder-link"))
    result = mksfx(tools, [root], tools.path("linked.zip"), ["--archive-only"], stub=False)
    assert result.returncode == 0, result.stderr
    lines = result.stderr.decode().splitlines()
    assert lines == ["mksfx: %s/file-link: a symbolic link, stored as the file it leads to" % root,
                     "mksfx: %s/folder-link: a symbolic link, stored as the folder it leads to" % root], lines
    with zipfile.ZipFile(tools.path("linked.zip")) as z:
        assert z.read("linked/file-link") == b"target\n"
        assert z.read("linked/folder-link/inside.txt") == b"inside\n"


def level_zero(tools):
    """-0 stores every file, the large ones too, without an index."""
    source, _ = archive_of(tools)
    archive = made(tools, [source], tools.path("stored.zip"), ["--archive-only", "-0"], stub=False)
    with zipfile.ZipFile(archive) as z:
        assert all(info.compress_type == zipfile.ZIP_STORED for info in z.infolist())
        assert z.testzip() is None
    assert all(piece_index(extra) is None for _, extra, _ in central_entries(archive).values())


# ---------------------------------------------------------------- bad input

def bad_input_rows(tools):
    """(name, prepare() -> (inputs, options), the start of the refusal)."""
    work = tools.folder("bad")

    def tree(name):
        root = os.path.join(work, name)
        os.makedirs(os.path.join(root, "sub"), exist_ok=True)
        with open(os.path.join(root, "sub", "a.txt"), "wb") as f:
            f.write(b"a\n")
        return root

    def missing():
        return [os.path.join(work, "nothing-here")], "cannot find " + tools.host_path(os.path.join(work, "nothing-here"))

    def output_inside():
        return [tree("inside")], "OUTPUT "

    rows = [("missing_input", missing), ("output_inside_an_input", output_inside)]

    def unreadable():
        root = tree("locked")
        os.chmod(os.path.join(root, "sub", "a.txt"), 0)
        return [root], "cannot read " + tools.host_path(os.path.join(root, "sub", "a.txt")).replace("\\", os.sep)

    def changing():
        candidates = ["/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/uevent_seqnum"]
        found = [c for c in candidates if os.path.isfile(c) and os.path.getsize(c) == 4096]
        if not found:
            raise s.Skip("no file in /sys whose size is not what it holds")
        return [found[0]], tools.host_path(found[0]) + " changed while it was read"

    rows.append(("changes_while_read", changing))
    if not tools.windows:
        # Wine opens files in its server, which reads what it likes.
        rows.append(("unreadable_file", unreadable))

        def not_utf8():
            root = tree("latin")
            open(os.path.join(root.encode(), b"caf\xe9.txt"), "wb").close()
            return [root], root + "/caf\\xE9.txt: the name is not Unicode text"

        def fifo():
            root = tree("piped")
            os.mkfifo(os.path.join(root, "sub", "pipe"))
            return [root], root + "/sub/pipe: a FIFO, neither a file nor a folder"

        rows += [("unstorable_name", not_utf8), ("fifo", fifo)]
    return rows


def bad_input(tools):
    """Each bad input: one line naming the file, exit 2, no OUTPUT and no
    temporary beside it."""
    rows = bad_input_rows(tools)
    for name, prepare in rows:
        try:
            inputs, message = prepare()
        except s.Skip as reason:
            print("%s: skipped: %s" % (name, reason))
            continue
        out = tools.folder("out-" + name)
        output = os.path.join(inputs[0], "sub", "out.exe") if name == "output_inside_an_input" else \
            os.path.join(out, "out.exe")
        before = sorted(os.listdir(os.path.dirname(output)))
        args = ["--stub", tools.host_path(tools.stub)] + [tools.host_path(i) for i in inputs] + [tools.host_path(output)]
        program = [tools.mksfx] + args
        if name == "unreadable_file":
            # Root reads any file: without the capabilities that let it.
            program = ["setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"] + program
        result = tools.run(program[0], program[1:], env=utc_environment())
        error = result.stderr.decode(errors="replace").replace("\r\n", "\n")
        assert result.returncode == 2, "%s: exit code %d: %r" % (name, result.returncode, error)
        assert error.count("\n") == 1 and error.startswith("mksfx: "), "%s: not one line: %r" % (name, error)
        assert error[len("mksfx: "):].replace("\\", "/").startswith(message.replace("\\", "/")), \
            "%s: %r does not start with %r" % (name, error, message)
        assert sorted(os.listdir(os.path.dirname(output))) == before, "%s: left %r" % (name, os.listdir(out))


# ---------------------------------------------------------------- what is told

def success_line(tools):
    """One line: the output's size and kind, the entries, bytes in and out,
    the ratio, the time and the settings; nothing on standard error."""
    source = make_tree(tools.folder("source", "tree"))
    output = tools.path("tree.exe" if tools.windows else "tree.run")
    result = mksfx(tools, [source], output, ["--title", "T"])
    assert result.returncode == 0 and result.stderr == b"", result.stderr
    line = result.stdout.decode().replace("\r\n", "\n")
    assert line.count("\n") == 1, line
    entries = len(zipfile.ZipFile(output).infolist())
    bytes_in = sum(len(data) for data, _, _ in listing(source).values() if data)
    expected = (r"^.*tree\.(exe|run): (Windows|Linux) self-extractor, %d bytes, %d entries, %d bytes in, "
                r"(\d+) bytes out, ratio (\d+\.\d)%%, \d+\.\d\d s, settings: title\n$" % (os.path.getsize(output),
                                                                                            entries, bytes_in))
    match = re.match(expected, line)
    assert match, "%r does not match %r" % (line, expected)
    bytes_out = int(match.group(3))
    assert bytes_out < os.path.getsize(output), line
    assert abs(float(match.group(4)) - 100.0 * bytes_out / bytes_in) < 0.06, line
    result = mksfx(tools, [source], tools.path("plain.zip"), ["--archive-only"], stub=False)
    assert re.match(r"^.*plain\.zip: Zip archive, \d+ bytes, %d entries, .* s\r?\n$" % entries,
                    result.stdout.decode()), result.stdout


def progress_on_a_terminal(tools):
    """A progress line on a terminal's standard error; none when standard
    error goes to a pipe (every other case checks that)."""
    if tools.windows:
        raise s.Skip("no console under Wine's headless runs")
    root = tools.folder("source", "progress")
    for i in range(8):
        with open(os.path.join(root, "f%d.log" % i), "wb") as f:
            f.write(text(12 << 20, i))
    terminal = Terminal(tools.mksfx, ["--archive-only", "--build-jobs", "1", root, tools.path("progress.zip")],
                        tools.scratch, env=utc_environment())
    assert terminal.wait(timeout=300) == 0, terminal.output
    shown = terminal.output.decode()
    assert re.search(r"\rmksfx: \d of 8 files, [\d.]+ of 96.0 MiB, [\d.]+ MiB/s", shown), repr(shown[-500:])
    # The line is cleared before the success line.
    assert re.search(r"\r +\rprogress.zip|\r +\r.*progress\.zip: Zip archive", shown), repr(shown[-500:])


def option_refusals(tools):
    """Stub options with --archive-only, and builder options with an archive
    appended as it is, are refused before anything is written."""
    source = make_tree(tools.folder("source", "tree"))
    zipped = s.one_file_zip(tools.path("one.zip"), "top")
    rows = [
        ("title_with_archive_only", ["--archive-only", "--title", "T", tools.host_path(source)],
         "--title sets the self-extractor, and --archive-only makes none"),
        ("stub_with_archive_only", ["--archive-only", "--stub", tools.host_path(tools.stub), tools.host_path(source)],
         "--stub sets the self-extractor"),
        ("level_with_a_zip", ["-9", tools.host_path(zipped)], "-9 is for files and folders to compress"),
        ("exclude_with_a_zip", ["--exclude", "x", tools.host_path(zipped)], "--exclude is for files and folders"),
        ("empty_pattern", ["--exclude=", tools.host_path(source)], "--exclude needs a pattern"),
    ]
    for name, args, message in rows:
        output = tools.path("refused.out")
        result = tools.run(tools.mksfx, args + [tools.host_path(output)], env=utc_environment())
        error = result.stderr.decode(errors="replace")
        assert result.returncode == 2 and message in error, "%s: %d %r" % (name, result.returncode, error)
        assert not os.path.exists(output), name


def readme_first_example(tools):
    """The README's first example makes a self-extractor from a folder in
    one command."""
    with open(tools.args.readme, encoding="utf-8") as f:
        readme = f.read()
    block = re.search(r"```sh\n(.*?)```", readme, re.S).group(1)
    command = next(line for line in block.splitlines() if "mksfx" in line)
    words = command.split("#")[0].split()
    assert words[0].endswith("/mksfx") and len(words) == 3, command
    folder, output = words[1], words[2]
    os.makedirs(tools.path(folder))
    with open(tools.path(folder, "hello.txt"), "wb") as f:
        f.write(b"hello\n")
    result = tools.run(tools.mksfx, ["--stub", tools.host_path(tools.stub), tools.host_path(tools.path(folder)),
                                     tools.host_path(tools.path(output))], env=utc_environment())
    assert result.returncode == 0, result.stderr
    with zipfile.ZipFile(tools.path(output)) as z:
        assert z.read(folder + "/hello.txt") == b"hello\n"


# ---------------------------------------------------------------- encryption

PASSWORD = "Corr3ct hörse"


def small_tree(root):
    """A few files: text, noise that is stored, an empty file, a non-ASCII
    name, and a text file above the piece threshold; an empty folder."""
    files = {
        "readme.txt": text(5000, 1),
        "empty.txt": b"",
        "names/café.txt": b"caf\xc3\xa9\n",
        "data/noise.bin": noise(100000, 7),
        "data/large.log": text(PIECE_THRESHOLD + 54321, 5),
    }
    s.write_files(root, files)
    os.makedirs(os.path.join(root, "empty folder"))
    return root


def encrypted(tools, source, output, password=PASSWORD, options=(), stub=True):
    """mksfx --encrypt --password-stdin of source into output."""
    args = ["--encrypt", "--password-stdin"] + list(options)
    if stub:
        args += ["--stub", tools.host_path(tools.stub)]
    else:
        args.append("--archive-only")
    result = tools.run(tools.mksfx, args + [tools.host_path(source), tools.host_path(output)],
                       env=utc_environment(), input=(password + "\n").encode())
    assert result.returncode == 0, "mksfx failed: %r" % result.stderr
    assert result.stderr == b"", "mksfx said %r" % result.stderr
    assert b", encrypted: AES-256, " in result.stdout, result.stdout
    return output


def stub_password_switches(tools):
    return ["/S", "/P=-"] if tools.windows else ["-s", "--password-stdin"]


def encrypted_round_trip(tools):
    """A self-extractor made with --encrypt: every file's entry AES-256
    AE-2 (sfx-unpack --info says so), no piece index; extracted by 7z with
    the password (and tested by it), by sfx-unpack and by our stub, the
    bytes as they were; a wrong password refused by 7z and by the stub,
    which leaves no file."""
    source = small_tree(tools.folder("source", "secret"))
    top = os.path.dirname(source)
    sfx = encrypted(tools, source, tools.path("secret.exe" if tools.windows else "secret.run"))
    os.chmod(sfx, 0o755)

    info = tools.run(tools.args.sfx_unpack, ["--info", tools.host_path(sfx)])
    assert info.returncode == 0, info.stderr
    lines = info.stdout.decode().replace("\r\n", "\n").splitlines()
    with zipfile.ZipFile(sfx) as z:
        infos = z.infolist()
    files = [i.filename for i in infos if not i.is_dir()]
    for name in files:
        assert "encrypted file: %s (AES-256, AE-2)" % name in lines, (name, lines)
    assert "encrypted: %d of %d files" % (len(files), len(files)) in lines, lines
    for i in infos:
        assert bool(i.flag_bits & 1) == (not i.is_dir()), i.filename
        assert i.is_dir() or (i.compress_type == 99 and i.CRC == 0 and i.extract_version == 51), i.filename
    assert all(piece_index(extra) is None for _, extra, _ in central_entries(sfx).values()), "an index"

    out = tools.folder("out-7z")
    run_peer(["7z", "x", "-y", "-bd", "-p" + PASSWORD, "-o" + out, sfx])
    assert_same_tree(top, out, "7z", times=False)
    assert b"Everything is Ok" in run_peer(["7z", "t", "-p" + PASSWORD, sfx]).stdout

    out = tools.folder("out-sfx-unpack")
    result = tools.run(tools.args.sfx_unpack, ["--password-stdin", tools.host_path(sfx), tools.host_path(out)],
                       env=utc_environment(), input=(PASSWORD + "\n").encode())
    assert result.returncode == 0, result.stderr
    assert_same_tree(top, out, "sfx-unpack", times=False)

    out = tools.folder("out-stub")
    program = tools.host_path(sfx) if tools.windows else sfx
    result = tools.run(program, stub_password_switches(tools), cwd=out, env=utc_environment(),
                       input=(PASSWORD + "\n").encode())
    assert result.returncode == 0, "the self-extractor failed: %r" % result.stderr
    assert_same_tree(top, out, "stub", times=False)

    wrong = tools.folder("out-7z-wrong")
    result = subprocess.run(["7z", "x", "-y", "-bd", "-pwrong", "-o" + wrong, sfx], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=300)
    assert result.returncode != 0 and b"Wrong password" in result.stdout, result.stdout[-2000:]
    wrong = tools.folder("out-stub-wrong")
    result = tools.run(program, stub_password_switches(tools), cwd=wrong, env=utc_environment(), input=b"wrong\n")
    assert result.returncode == 2, (result.returncode, result.stderr)
    left = [os.path.join(folder, name) for folder, _, names in os.walk(wrong) for name in names]
    assert left == [], "the stub left %r" % left


def fresh_salts(tools):
    """Two runs over the same files: every entry's salt differs, in and
    between the archives (the bytes then differ, the rest is alike)."""
    source = small_tree(tools.folder("source", "salted"))
    salts = []
    for run in range(2):
        archive = encrypted(tools, source, tools.path("salted-%d.zip" % run), stub=False)
        salts += [data[:16] for info, data in s.raw_entries(archive) if not info.is_dir()]
    assert len(set(salts)) == len(salts) == 10, salts


def password_not_in_arguments(tools):
    """While mksfx waits for the password on its standard input, its
    command line (/proc/PID/cmdline) holds no password; the archive it
    then makes opens with the password it read."""
    if tools.windows:
        raise s.Skip("/proc is Linux's")
    source = small_tree(tools.folder("source", "quiet"))
    archive = tools.path("quiet.zip")
    child = subprocess.Popen([tools.mksfx, "--encrypt", "--password-stdin", "--archive-only", source, archive],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=utc_environment())
    try:
        deadline = time.time() + 30
        # Waiting in a read of standard input (state S, its syscall 0, read).
        while time.time() < deadline:
            with open("/proc/%d/syscall" % child.pid) as f:
                call = f.read().split()
            if call and call[0] == "0" and int(call[1], 16) == 0:
                break
            time.sleep(0.02)
        else:
            raise AssertionError("mksfx never waited on its standard input")
        with open("/proc/%d/cmdline" % child.pid, "rb") as f:
            arguments = f.read().split(b"\0")
    finally:
        out, err = child.communicate((PASSWORD + "\n").encode(), timeout=120)
    assert PASSWORD.encode() not in b"\0".join(arguments), arguments
    assert arguments[:3] == [tools.mksfx.encode(), b"--encrypt", b"--password-stdin"], arguments
    assert child.returncode == 0, err
    out = tools.folder("out")
    result = tools.run(tools.args.sfx_unpack, ["--password-stdin", archive, out], input=(PASSWORD + "\n").encode())
    assert result.returncode == 0, result.stderr
    assert_same_tree(os.path.dirname(source), out, "sfx-unpack", times=False)


def password_on_a_terminal(tools):
    """The password typed twice on a terminal, never echoed, and the
    terminal's echo back on after it: the same twice makes the archive
    (which opens with it); two that differ, and Ctrl-C at the prompt, are
    refused and write nothing."""
    if tools.windows:
        raise s.Skip("no console under Wine's headless runs")
    source = small_tree(tools.folder("source", "typed"))
    prompts = ["Password for the archive: ", "The same password again: "]
    rows = [("same_twice", ["typed secret\n", "typed secret\n"], 0, "encrypted: AES-256"),
            ("different", ["typed secret\n", "typed secreT\n"], 2, "mksfx: the passwords do not match"),
            ("interrupted", ["\x03"], 2, "mksfx: interrupted")]
    for name, typed, code, message in rows:
        archive = tools.path(name + ".zip")
        terminal = Terminal(tools.mksfx, ["--encrypt", "--archive-only", source, archive], tools.scratch,
                            env=utc_environment())
        for prompt, line in zip(prompts, typed):
            terminal.expect(prompt)
            terminal.send(line)
        terminal.expect(message)
        # The terminal's settings, read through its master side.
        assert termios.tcgetattr(terminal.fd)[3] & termios.ECHO, "%s: echo left off" % name
        assert terminal.wait() == code, "%s: %r" % (name, terminal.output)
        shown = terminal.output.decode(errors="replace")
        assert "secret" not in shown, "%s: echoed: %r" % (name, shown)
        if code != 0:
            assert not os.path.exists(archive), name
            continue
        out = tools.folder("out-" + name)
        result = tools.run(tools.args.sfx_unpack, ["--password-stdin", archive, out], input=b"typed secret\n")
        assert result.returncode == 0, result.stderr
        assert_same_tree(os.path.dirname(source), out, name, times=False)


def password_on_a_console(tools):
    """mksfx.exe asks on the Windows console (Wine's, on a terminal): the
    password typed twice is never echoed, and the archive opens with it.
    (Whether the two match is checked alike on both systems: see
    password_on_a_terminal.)"""
    if not tools.windows or not tools.emulator:
        raise s.Skip("the Windows build's console")
    source = small_tree(tools.folder("source", "console"))
    archive = tools.path("console.zip")
    # OUTPUT relative to the scratch folder, the current one: Wine's console
    # now and then does not end its program after a success line that it
    # broke more than once at the terminal's 80 columns.
    terminal = Terminal(tools.emulator, [tools.mksfx, "--encrypt", "--archive-only", tools.host_path(source),
                                         "console.zip"], tools.scratch, env=utc_environment())
    # Wine's console takes the terminal over (raw, with its own echo) once
    # the read has begun, a moment after the prompt; what comes before
    # meets the terminal's echo.  It also hands over its first line only
    # about 10 s after it is typed (cmd's set /p alike).
    for prompt in ("Password for the archive:", "The same password again:"):
        terminal.expect(prompt)
        time.sleep(2)
        terminal.send("typed secret\r")
    assert terminal.wait() == 0, terminal.output
    assert b"encrypted: AES-256" in terminal.output.replace(b"\r\r\n", b""), terminal.output
    assert b"secret" not in terminal.output, "echoed: %r" % terminal.output
    out = tools.folder("out")
    result = tools.run(tools.args.sfx_unpack, ["--password-stdin", tools.host_path(archive), tools.host_path(out)],
                       input=b"typed secret\n")
    assert result.returncode == 0, result.stderr
    assert_same_tree(os.path.dirname(source), out, "console", times=False)


def encryption_refusals(tools):
    """An empty password, one longer than 4,095 bytes, one that is not
    UTF-8, no terminal to ask on, --password-stdin without --encrypt,
    --encrypt with an archive appended as it is: each refused in one line,
    exit 2, nothing written."""
    source = small_tree(tools.folder("source", "refused"))
    zipped = s.one_file_zip(tools.path("one.zip"), "top")
    src, zipfile_path = tools.host_path(source), tools.host_path(zipped)
    rows = [
        ("empty", ["--encrypt", "--password-stdin", src], b"\n", "the password is empty"),
        ("too_long", ["--encrypt", "--password-stdin", src], b"p" * 4096 + b"\n",
         "the password is longer than 4095 bytes"),
        ("not_utf8", ["--encrypt", "--password-stdin", src], b"caf\xe9\n", "the password is not UTF-8 text"),
        ("stdin_without_encrypt", ["--password-stdin", src], b"x\n", "--password-stdin is for --encrypt"),
        ("with_a_zip", ["--encrypt", "--password-stdin", zipfile_path], b"x\n",
         "--encrypt is for files and folders to compress"),
        ("no_terminal", ["--encrypt", src], None, "there is no terminal to ask on"),
    ]
    for name, args, given, message in rows:
        output = tools.path("refused.out")
        if name == "no_terminal":
            # A session of its own: no controlling terminal (nor a console).
            result = subprocess.run(tools.command(tools.mksfx, args + [tools.host_path(output)]), cwd=tools.scratch,
                                    env=utc_environment(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=60, start_new_session=True)
        else:
            result = tools.run(tools.mksfx, args + [tools.host_path(output)], env=utc_environment(),
                               input=given)
        error = result.stderr.decode(errors="replace").replace("\r\n", "\n")
        assert result.returncode == 2 and error.count("\n") == 1 and message in error, \
            "%s: %d %r" % (name, result.returncode, error)
        assert not os.path.exists(output), name


CASES = {
    "round_trip_stub": round_trip_stub,
    "round_trip_peers": round_trip_peers,
    "peer_test_modes": peer_test_modes,
    "names_and_flags": names_and_flags,
    "determinism": determinism,
    "native_and_windows": native_and_windows,
    "zip64_entries": zip64_entries,
    "zip64_large": zip64_large,
    "contents_and_exclusions": contents_and_exclusions,
    "links_followed": links_followed,
    "level_zero": level_zero,
    "bad_input": bad_input,
    "success_line": success_line,
    "progress_on_a_terminal": progress_on_a_terminal,
    "option_refusals": option_refusals,
    "readme_first_example": readme_first_example,
    "encrypted_round_trip": encrypted_round_trip,
    "fresh_salts": fresh_salts,
    "password_not_in_arguments": password_not_in_arguments,
    "password_on_a_terminal": password_on_a_terminal,
    "password_on_a_console": password_on_a_console,
    "encryption_refusals": encryption_refusals,
}

if __name__ == "__main__":
    sys.exit(s.main(CASES, extra_arguments))
