#!/usr/bin/env python3
"""The whole-program comparison of make bench: the self-extractor against
Info-ZIP unzip, bsdtar and 7-Zip on generated corpora, and under Wine
against a program that does only the file calls.

  compare.py BUILD [--runs N]

Corpora (made once below BUILD/bench): a mixed tree (the system's C headers
and random data, zip -9), 20,000 small files, one large file; and the mixed
tree by 7-Zip in AES-256 (AE-2) and unencrypted, for the cost of AES.  mksfx
builds the mixed tree against 7-Zip and zip, and the one large file in
pieces, which our stub then decodes on several threads.  Every tool
extracts into a fresh folder on the same file system; runs are interleaved
and each tool's median wall time and largest peak resident memory are
printed with our ratio to the best peer; a row of ours pinned to two cores
(taskset) shows what a small machine gets.  Under Wine the peak is the Wine
loader's, not the Windows program's alone.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "end_to_end", "sfx_support"))
import sfx_support as s  # noqa: E402


def make_mixed(folder):
    """The system's C headers and 64 files of random data, 1 MiB each."""
    source = os.path.join(folder, "mixed")
    shutil.copytree("/usr/include", os.path.join(source, "include"), symlinks=False,
                    ignore_dangling_symlinks=True)
    rng = random.Random(1)
    os.makedirs(os.path.join(source, "random"))
    for i in range(64):
        with open(os.path.join(source, "random", "r%02d.bin" % i), "wb") as f:
            f.write(rng.randbytes(1 << 20))
    return source


def make_small(folder):
    source = os.path.join(folder, "small")
    rng = random.Random(2)
    words = [b"alpha", b"beta", b"gamma", b"delta", b"epsilon", b"zeta", b"eta", b"theta"]
    for i in range(20000):
        path = os.path.join(source, "d%02d" % (i % 100), "f%05d.txt" % i)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b" ".join(rng.choice(words) for _ in range(rng.randrange(50, 800))))
    return source


def make_large(folder):
    """256 MiB: text-like data with some randomness, so that it deflates
    at a realistic ratio."""
    source = os.path.join(folder, "large")
    os.makedirs(source)
    rng = random.Random(3)
    chunk = b"".join(b"line %d of a log file, value %d\n" % (i, rng.randrange(1 << 30)) for i in range(40000))
    with open(os.path.join(source, "large.log"), "wb") as f:
        written = 0
        while written < 256 << 20:
            piece = chunk[:min(len(chunk), (256 << 20) - written)]
            f.write(piece)
            written += len(piece)
    return source


CORPORA = [("mixed tree", make_mixed), ("20,000 small files", make_small), ("one large file", make_large)]


def corpus_archive(bench, name, make):
    archive = os.path.join(bench, name.replace(" ", "_").replace(",", "") + ".zip")
    if not os.path.exists(archive):
        scratch = os.path.join(bench, "source")
        shutil.rmtree(scratch, ignore_errors=True)
        source = make(scratch)
        subprocess.run(["zip", "-q", "-r", "-9", os.path.abspath(archive) + ".part", "."], cwd=source, check=True)
        os.replace(archive + ".part", archive)
        shutil.rmtree(scratch)
    return archive


AES_PASSWORD = "benchmark password"


def aes_archives(bench):
    """The mixed tree by 7-Zip, in AES-256 (AE-2) and unencrypted at the same
    level, so that the two differ in the encryption alone."""
    encrypted = os.path.join(bench, "mixed_tree_aes256.zip")
    plain = os.path.join(bench, "mixed_tree_7z.zip")
    if not (os.path.exists(encrypted) and os.path.exists(plain)):
        scratch = os.path.join(bench, "source")
        shutil.rmtree(scratch, ignore_errors=True)
        source = make_mixed(scratch)
        for archive, options in ((plain, []), (encrypted, ["-mem=AES256", "-p" + AES_PASSWORD])):
            if os.path.exists(archive):
                os.remove(archive)
            subprocess.run(["7z", "a", "-tzip", "-mx=5"] + options + [os.path.abspath(archive), "."], cwd=source,
                           check=True, stdout=subprocess.DEVNULL)
        shutil.rmtree(scratch)
    return encrypted, plain


def compare_aes(build, bench, runs):
    """Extraction of the AES-256 archive against the same tree unencrypted
    (targets: at most 1.3x) and against 7z x of the same AES archive (at
    most 0.5x)."""
    encrypted, plain = aes_archives(bench)
    native_stub = os.path.join(build, "native", "bin", "sfx-stub")
    locked = s.handmade_sfx(native_stub, encrypted, os.path.join(bench, "aes.run"))
    open_sfx = s.handmade_sfx(native_stub, plain, os.path.join(bench, "plain.run"))
    password_file = os.path.join(bench, "password.txt")
    with open(password_file, "w") as f:
        f.write(AES_PASSWORD + "\n")
    rows = [("ours, AES-256 (sfx-stub -q --password-stdin)",
             lambda out: (["sh", "-c", '"$0" -q --password-stdin < "$1"', locked, password_file], None)),
            ("ours, the same unencrypted (sfx-stub -q)", lambda out: ([open_sfx, "-q"], None)),
            ("7z x, AES-256", lambda out: (["7z", "x", "-y", "-bd", "-p" + AES_PASSWORD, "-o" + out, encrypted], None))]
    medians, peaks = compare(rows, runs, bench)
    print("== mixed tree in AES-256, AE-2 (native)")
    for label, seconds in medians.items():
        print("  %-46s %8.3f s %8.1f MiB" % (label, seconds, peaks[label] / 1024))
    ours = medians[rows[0][0]]
    print("  %-46s %8.2fx (target at most 1.3x)" % ("AES-256 / unencrypted", ours / medians[rows[1][0]]))
    print("  %-46s %8.2fx (target at most 0.5x)" % ("AES-256 / 7z x", ours / medians[rows[2][0]]))
    for leftover in (locked, open_sfx, password_file):
        os.remove(leftover)


def sources(bench):
    """The mixed tree and the one large file as folders, made once, for the
    builders."""
    folder = os.path.join(bench, "sources")
    if not os.path.isdir(folder):
        scratch = folder + ".part"
        shutil.rmtree(scratch, ignore_errors=True)
        make_mixed(scratch)
        make_large(scratch)
        os.replace(scratch, folder)
    return os.path.join(folder, "mixed"), os.path.join(folder, "large")


def in_folder(folder, *command):
    """command run with folder as its current folder (zip and 7-Zip store
    names relative to it)."""
    return ["sh", "-c", 'cd "$0" && exec "$@"', folder] + list(command)


def compare_builders(build, bench, runs):
    """Building the mixed tree: mksfx against 7-Zip's multi-threaded Zip
    (targets: at most 0.35x its time) and zip -r -6 (at most 0.1x), at an
    archive no larger than zip's; mksfx's peak memory at most 64 MiB."""
    mixed, _ = sources(bench)
    mksfx = os.path.join(build, "native", "bin", "mksfx")
    rows = [("mksfx --archive-only (-6)",
             lambda out: ([mksfx, "--archive-only", mixed + "/.", out + "/a.zip"], None)),
            ("7z a -tzip -mx5 -mmt=on",
             lambda out: (in_folder(mixed, "7z", "a", "-tzip", "-mx5", "-mmt=on", "-bd", out + "/a.zip", "."), None)),
            ("zip -r -6", lambda out: (in_folder(mixed, "zip", "-q", "-r", "-6", out + "/a.zip", "."), None))]
    sizes = {}

    def size_of(label, out):
        sizes[label] = os.path.getsize(os.path.join(out, "a.zip"))

    medians, peaks = compare(rows, runs, bench, size_of)
    print("== building the mixed tree (native)")
    for label, seconds in medians.items():
        print("  %-36s %8.3f s %8.1f MiB %12d bytes" % (label, seconds, peaks[label] / 1024, sizes[label]))
    ours = rows[0][0]
    print("  %-36s %8.2fx (target at most 0.35x)" % ("mksfx / 7z", medians[ours] / medians[rows[1][0]]))
    print("  %-36s %8.2fx (target at most 0.1x)" % ("mksfx / zip", medians[ours] / medians[rows[2][0]]))
    print("  %-36s %8.4f (target at most 1)" % ("archive size, mksfx / zip", sizes[ours] / sizes[rows[2][0]]))
    print("  %-36s %8.1f MiB (target at most 64)" % ("mksfx's peak memory", peaks[ours] / 1024))


def compare_pieces(build, bench, runs):
    """The one large file built by mksfx, in pieces, extracted by our stub
    against bsdtar on the same archive (target: at most 0.25x), on 1 to 8
    decoding threads; and what the pieces cost against one Deflate stream
    of the same zlib at the same level (target: at most 0.5%)."""
    _, large = sources(bench)
    bin_folder = os.path.join(build, "native", "bin")
    archive = os.path.join(bench, "pieced.zip")
    subprocess.run([os.path.join(bin_folder, "mksfx"), "--force", "--archive-only", large + "/.", archive],
                   check=True, stdout=subprocess.DEVNULL)
    sfx = s.handmade_sfx(os.path.join(bin_folder, "sfx-stub"), archive, os.path.join(bench, "pieced.run"))
    unpack = os.path.join(bin_folder, "sfx-unpack")
    rows = [("ours (sfx-stub -q)", lambda out: ([sfx, "-q"], None))]
    for jobs in (1, 2, 4, 8):
        rows.append(("ours, %d jobs (sfx-unpack)" % jobs,
                     lambda out, jobs=jobs: ([unpack, "--jobs", str(jobs), archive, out], None)))
    rows.append(("bsdtar -xf", lambda out: (["bsdtar", "-xf", archive, "-C", out], None)))
    medians, peaks = compare(rows, runs, bench)
    print("== one large file built by mksfx, in pieces (native)")
    for label, seconds in medians.items():
        print("  %-36s %8.3f s %8.1f MiB" % (label, seconds, peaks[label] / 1024))
    print("  %-36s %8.2fx (target at most 0.25x)" % ("ours / bsdtar", medians[rows[0][0]] / medians["bsdtar -xf"]))
    with zipfile.ZipFile(archive) as z:
        pieced = z.infolist()[0].compress_size
    with open(os.path.join(large, "large.log"), "rb") as f:
        stream = zlib.compressobj(6, zlib.DEFLATED, -15)
        whole = len(stream.compress(f.read())) + len(stream.flush())
    print("  %-36s %8.3f%% (target at most 0.5%%)" % ("pieces' cost", 100.0 * (pieced - whole) / whole))
    for leftover in (archive, sfx):
        os.remove(leftover)


def listing(archive, path):
    """The minimal writer's list: size and name of every entry."""
    with zipfile.ZipFile(archive) as z, open(path, "w", encoding="utf-8") as f:
        for info in z.infolist():
            f.write("%d\t%s\n" % (info.file_size, info.filename))
    return path


def timed(command, cwd, env=None):
    """Wall seconds and peak resident KiB of one run.  GNU time measures the
    peak: a child's peak counts the memory of the process it was forked
    from, and this one's is large."""
    peak = os.path.join(os.path.dirname(cwd), "peak.txt")
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak] + command, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    seconds = time.perf_counter() - start
    with open(peak) as f:
        kib = int(f.read().split()[-1])
    os.remove(peak)
    return seconds, kib


def compare(rows, runs, work, after=None):
    """rows: [(label, command builder taking the output folder)]; returns
    the median seconds and the largest peak KiB of each, from interleaved
    runs.  after(label, out), when given, sees each run's output."""
    times = {label: [] for label, _ in rows}
    peaks = {label: 0 for label, _ in rows}
    for _ in range(runs):
        for label, command in rows:
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            argv, env = command(out)
            seconds, peak = timed(argv, out, env)
            times[label].append(seconds)
            peaks[label] = max(peaks[label], peak)
            if after:
                after(label, out)
    shutil.rmtree(os.path.join(work, "out"), ignore_errors=True)
    return {label: statistics.median(values) for label, values in times.items()}, peaks


def report(title, measured, ours, peers):
    medians, peaks = measured
    best = min(peers, key=lambda label: medians[label])
    print("== %s" % title)
    for label, seconds in medians.items():
        print("  %-36s %8.3f s %8.1f MiB" % (label, seconds, peaks[label] / 1024))
    for label in ours:
        print("  %-36s %8.2fx %s" % (label + " / best peer", medians[label] / medians[best], best))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    bench = os.path.join(build, "bench")
    os.makedirs(bench, exist_ok=True)
    native_stub = os.path.join(build, "native", "bin", "sfx-stub")
    windows_stub = os.path.join(build, "windows", "bin", "sfx-stub.exe")
    writer = os.path.join(build, "windows", "bin", "minimal-writer.exe")
    wine = os.path.join(ROOT, "scripts", "wine-run")
    # Wine's prefix and its server's folders stay below BUILD/bench and go
    # with the run.
    env = dict(os.environ, WINEPREFIX=os.path.join(bench, "wine"), TMPDIR=os.path.join(bench, "wine-tmp"))
    os.makedirs(env["TMPDIR"], exist_ok=True)
    print("%d processors; medians of %d interleaved runs" % (os.cpu_count(), args.runs))
    try:
        for name, make in CORPORA:
            archive = corpus_archive(bench, name, make)
            sfx = s.handmade_sfx(native_stub, archive, os.path.join(bench, "sfx.run"))
            rows = [("ours (sfx-stub -q)", lambda out: ([sfx, "-q"], None)),
                    ("ours on 2 cores", lambda out: (["taskset", "-c", "0,1", sfx, "-q"], None)),
                    ("ours, one job (sfx-unpack --jobs 1)",
                     lambda out: ([os.path.join(build, "native", "bin", "sfx-unpack"), "--jobs", "1", archive, out],
                                  None)),
                    ("unzip -qq", lambda out: (["unzip", "-qq", archive, "-d", out], None)),
                    ("bsdtar -xf", lambda out: (["bsdtar", "-xf", archive, "-C", out], None)),
                    ("7z x", lambda out: (["7z", "x", "-y", "-bd", "-o" + out, archive], None))]
            medians = compare(rows, args.runs, bench)
            report(name + " (native)", medians, ["ours (sfx-stub -q)", "ours on 2 cores"],
                   ["unzip -qq", "bsdtar -xf", "7z x"])
            if os.path.exists(windows_stub) and os.path.exists(writer):
                exe = s.handmade_sfx(windows_stub, archive, os.path.join(bench, "sfx.exe"))
                files = listing(archive, os.path.join(bench, "files.txt"))
                rows = [("ours under Wine (sfx-stub.exe -q)", lambda out: ([wine, exe, "-q"], env)),
                        ("minimal Win32 writer under Wine", lambda out: ([wine, writer, files], env))]
                # The one large file needs few file calls: there the native
                # stub is the measure of what Wine costs.
                peer = rows[1][0]
                if name == "one large file":
                    rows.append(("ours native (sfx-stub -q)", lambda out: ([sfx, "-q"], None)))
                    peer = rows[2][0]
                medians = compare(rows, args.runs, bench)
                report(name + " (Wine)", medians, ["ours under Wine (sfx-stub.exe -q)"], [peer])
        compare_aes(build, bench, args.runs)
        compare_builders(build, bench, args.runs)
        compare_pieces(build, bench, args.runs)
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        for folder in ("wine", "wine-tmp"):
            shutil.rmtree(os.path.join(bench, folder), ignore_errors=True)
        for leftover in ("sfx.run", "sfx.exe", "files.txt", "wine.lock"):
            if os.path.exists(os.path.join(bench, leftover)):
                os.remove(os.path.join(bench, leftover))


if __name__ == "__main__":
    sys.exit(main())
