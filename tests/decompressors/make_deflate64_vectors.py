#!/usr/bin/env python3
"""Writes Deflate64 test vectors made by 7-Zip, at build time, so that the
Windows tests (which cannot start Python or 7-Zip under Wine) decode the same
data as the native ones.

Run as: make_deflate64_vectors.py FOLDER LEVEL...
For each level it writes level-N.data, sample data with repeats up to 64 KiB
back and runs far longer than Deflate's 258 bytes (400000 bytes, seeded by
the level), and level-N.deflate64, the raw Deflate64 stream 7-Zip makes of it
at that level (taken out of the Zip archive it writes).
"""

import os
import random
import struct
import subprocess
import sys
import tempfile

SIZE = 400000


def sample_data(size, seed):
    rng = random.Random(seed)
    data = bytearray()
    while len(data) < size:
        pick = rng.randrange(100)
        if pick < 40:
            data += bytes(rng.randrange(256) for _ in range(1 + rng.randrange(60)))
        elif pick < 70 and len(data) > 70000:
            # A repeat between 32 KiB and 64 KiB back: only Deflate64's
            # distance codes 30 and 31 reach it.
            start = len(data) - 32769 - rng.randrange(32767)
            data += data[start:start + 3 + rng.randrange(300)]
        elif pick < 99 and len(data) > 10:
            start = rng.randrange(len(data))
            data += data[start:start + 3 + rng.randrange(100)]
        else:
            # A run longer than Deflate's longest match, and one longer
            # than a whole window.
            data += bytes([rng.randrange(256)]) * rng.choice((1000, 1000, 1000, 70000))
    return bytes(data[:size])


def raw_stream(archive):
    """The data of the single entry of a Zip archive (its local header's
    name and extra field skipped)."""
    with open(archive, "rb") as f:
        data = f.read()
    method, = struct.unpack_from("<H", data, 8)
    compressed, = struct.unpack_from("<I", data, 18)
    name_length, extra_length = struct.unpack_from("<HH", data, 26)
    if method != 9:
        raise SystemExit("7-Zip wrote method %d, not Deflate64" % method)
    start = 30 + name_length + extra_length
    return data[start:start + compressed]


def main():
    folder, levels = sys.argv[1], [int(level) for level in sys.argv[2:]]
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for level in levels:
            data = sample_data(SIZE, level)
            sample = os.path.join(work, "sample.bin")
            archive = os.path.join(work, "level-%d.zip" % level)
            with open(sample, "wb") as f:
                f.write(data)
            subprocess.run(["7z", "a", "-tzip", "-mm=Deflate64", "-mx=%d" % level, archive, sample],
                           check=True, stdout=subprocess.DEVNULL)
            with open(os.path.join(folder, "level-%d.data" % level), "wb") as f:
                f.write(data)
            with open(os.path.join(folder, "level-%d.deflate64" % level), "wb") as f:
                f.write(raw_stream(archive))
    return 0


if __name__ == "__main__":
    sys.exit(main())
