#!/usr/bin/env python3
"""Writes Deflate test vectors made by Python's zlib, at build time, so that
the Windows tests (which cannot start Python under Wine) inflate the same
data as the native ones.

Run as: make_deflate_vectors.py FOLDER LEVEL...
For each level it writes level-N.data, text-like sample data with repeats
near and far (300000 bytes, seeded by the level), and level-N.deflate, that
data compressed raw (no zlib header, wbits -15) at that level.
"""

import os
import random
import sys
import zlib

SIZE = 300000
WORDS = [b"the ", b"archive ", b"entry ", b"window ", b"deflate ", b"block ",
         b"code ", b"length ", b"distance ", b"literal ", b"\n", b"zip "]


def sample_data(size, seed):
    rng = random.Random(seed)
    data = bytearray()
    while len(data) < size:
        pick = rng.randrange(16)
        if pick < len(WORDS):
            data += WORDS[pick]
        elif pick < 14 and len(data) > 100:
            # A repeat from anywhere back in the data, often beyond the
            # 32 KiB window.
            start = rng.randrange(len(data))
            for i in range(3 + rng.randrange(200)):
                data.append(data[start + i])
        else:
            data.append(rng.randrange(256))
    return bytes(data[:size])


def main():
    folder, levels = sys.argv[1], [int(level) for level in sys.argv[2:]]
    os.makedirs(folder, exist_ok=True)
    for level in levels:
        data = sample_data(SIZE, level)
        compressor = zlib.compressobj(level, zlib.DEFLATED, -15)
        with open(os.path.join(folder, "level-%d.data" % level), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, "level-%d.deflate" % level), "wb") as f:
            f.write(compressor.compress(data) + compressor.flush())
    return 0


if __name__ == "__main__":
    sys.exit(main())
