"""make demo: a self-extractor made and run end to end.

Makes a small Zip file from a sample tree, turns it into a Windows
self-extractor with mksfx, runs it under Wine with -q in a fresh temporary
folder, and prints the extracted tree, the exit code and whether every file
matches its source.  The Wine prefix and Wine's temporary folders live in
the scratch folder and go with it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "end_to_end", "sfx_support"))
import sfx_support as s  # noqa: E402


def show_tree(root):
    for folder, subfolders, names in os.walk(root):
        subfolders.sort()
        depth = os.path.relpath(folder, root).count(os.sep) + (folder != root)
        if folder != root:
            print("  " * depth + os.path.basename(folder) + "/")
        for name in sorted(names):
            size = os.path.getsize(os.path.join(folder, name))
            print("  " * (depth + 1) + "%s (%d bytes)" % (name, size))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    mksfx = os.path.join(ROOT, build, "native", "bin", "mksfx")
    stub = os.path.join(ROOT, build, "windows", "bin", "sfx-stub.exe")
    wine_run = os.path.join(ROOT, "scripts", "wine-run")
    scratch = tempfile.mkdtemp(prefix="sfx-demo-")
    os.environ["WINEPREFIX"] = os.path.join(scratch, "wine")
    os.environ["TMPDIR"] = os.path.join(scratch, "tmp")
    os.mkdir(os.environ["TMPDIR"])
    try:
        source = s.sample_tree(os.path.join(scratch, "sample"))
        archive = os.path.join(scratch, "sample.zip")
        s.zip_tree(source, archive)
        with zipfile.ZipFile(archive) as z:
            print("== sample.zip: %d entries, %d bytes" % (len(z.infolist()), os.path.getsize(archive)))
        sfx = os.path.join(scratch, "sample.exe")
        subprocess.run([mksfx, "--stub", stub, archive, sfx], check=True)
        print("== mksfx sample.zip sample.exe: %d bytes (stub %d bytes)"
              % (os.path.getsize(sfx), os.path.getsize(stub)))
        out = os.path.join(scratch, "extracted")
        os.makedirs(out)
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        print("== wine sample.exe -q   (in a fresh folder)")
        code = subprocess.run([wine_run, sfx, "-q"], cwd=out, env=environment,
                              stdin=subprocess.DEVNULL).returncode
        print("== extracted tree:")
        show_tree(out)
        print("== exit code: %d" % code)
        try:
            s.assert_same_tree(source, out)
            same = True
        except AssertionError as difference:
            print(difference)
            same = False
        print("== every file matches its source: %s" % ("yes" if same else "NO"))
        return 0 if code == 0 and same else 1
    finally:
        subprocess.run(["wineserver", "-k"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
