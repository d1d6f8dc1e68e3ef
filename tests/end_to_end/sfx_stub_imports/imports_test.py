"""The Windows stub's imports, read with objdump -p, against the list of
functions Windows 7 has: a DLL or function imported that is not on the list
fails, so a change that pulls in a newer call is caught here."""

import argparse
import re
import subprocess
import sys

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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--allowed", required=True)
    args = parser.parse_args()
    found = imports(args.objdump, args.stub)
    assert found, "no imports read from %s" % args.stub
    unknown = sorted(found - allowed(args.allowed))
    if unknown:
        print("imported, but not on the list of functions Windows 7 has (%s):" % args.allowed)
        for dll, function in unknown:
            print("  %s %s" % (dll, function))
        return 1
    print("passed: %d imports, all on the list" % len(found))
    return 0


if __name__ == "__main__":
    sys.exit(main())
