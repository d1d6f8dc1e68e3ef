"""The Windows stub's imports, read with objdump -p, against the list of
functions Windows 7 has: a DLL or function imported that is not on the list
fails, so a change that pulls in a newer call is caught here.  With --mksfx,
the same for a self-extractor whose resources mksfx rebuilt (icon, version,
settings): objdump must still read its import tables."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import windows_image  # noqa: E402

# objdump -p: "DLL Name: KERNEL32.dll", then one line per function,
# "<tab><hint-name RVA><tab> <hint> <name>".
DLL = re.compile(r"^\s*DLL Name: (\S+)$")
FUNCTION = re.compile(r"^\t[0-9a-f]+\t +\d+ +(\S+)$")


def imports(objdump, stub):
    """{(dll in lower case, function)} of the stub's import tables."""
    text = subprocess.run([objdump, "-p", stub], check=True, stdout=subprocess.PIPE, timeout=120).stdout.decode()
    table = text[text.index("The Import Tables"):]
    found, dll = set(), None
    for line in table.splitlines():
        if line.startswith("The ") and not line.startswith("The Import Tables"):
            break
        if DLL.match(line):
            dll = DLL.match(line).group(1).lower()
        elif dll and FUNCTION.match(line):
            found.add((dll, FUNCTION.match(line).group(1)))
        elif dll and line.startswith("\t") and not line.startswith("\tvma:"):
            # An import by ordinal names no function to check.
            raise AssertionError("an import this test cannot read: %r" % line)
    return found


def allowed(path):
    """{(dll in lower case, function)} of the list: "DLL FUNCTION" lines,
    "#" comments."""
    result = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                dll, function = line.split()
                result.add((dll.lower(), function))
    return result


def rebuilt(mksfx, emulator, stub, folder):
    """A self-extractor of stub with every resource mksfx rebuilds."""
    host = lambda path: "Z:" + os.path.abspath(path).replace("/", "\\") if emulator else path  # noqa: E731
    archive, icon, output = (os.path.join(folder, name) for name in ("a.zip", "a.ico", "a.exe"))
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("setup.exe", b"a program\n")
    with open(icon, "wb") as f:
        f.write(windows_image.ico_file(windows_image.sample_icon_images()))
    command = ([emulator] if emulator else []) + [
        mksfx, "--stub", host(stub), "--icon", host(icon), "--product", "P", "--company", "C", "--description", "D",
        "--file-version", "1.2.3.4", "--title", "T", "--run", "setup.exe", host(archive), host(output)]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, timeout=300)
    return output


def check(objdump, stub, allowed_list):
    found = imports(objdump, stub)
    assert found, "no imports read from %s" % stub
    unknown = sorted(found - allowed(allowed_list))
    if unknown:
        print("%s imports, but Windows 7 has not (%s):" % (stub, allowed_list))
        for dll, function in unknown:
            print("  %s %s" % (dll, function))
        return False
    print("%s: %d imports, all on the list" % (stub, len(found)))
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--allowed", required=True)
    parser.add_argument("--mksfx", default="")
    parser.add_argument("--emulator", default="")
    args = parser.parse_args()
    stubs = [args.stub]
    folder = tempfile.mkdtemp(prefix="sfx-imports-")
    try:
        if args.mksfx:
            stubs.append(rebuilt(args.mksfx, args.emulator, args.stub, folder))
        results = [check(args.objdump, stub, args.allowed) for stub in stubs]
        if len(stubs) > 1 and imports(args.objdump, stubs[0]) != imports(args.objdump, stubs[1]):
            print("the rebuilt self-extractor's imports differ from the stub's")
            return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if not all(results):
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
