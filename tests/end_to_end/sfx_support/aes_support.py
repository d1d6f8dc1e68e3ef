"""WinZip AES (AE-1 and AE-2) for the tests: archives the test makes itself,
with keys by PBKDF2-HMAC-SHA1 (hashlib), HMAC-SHA1 (hmac) and the platform's
AES (OpenSSL's command line, AES-ECB of the little-endian counter blocks),
and the places of an AES entry's parts for damaging them.

An AES entry's data is salt, 2-byte password verifier, encrypted data,
10-byte authentication code; its 0x9901 field gives vendor version, "AE",
strength and the real method.
"""

import hashlib
import hmac
import struct
import subprocess
import zlib

import sfx_support as s

AES_TAG = 0x9901
ITERATIONS = 1000


def key_length(strength):
    return 8 + 8 * strength


def salt_length(strength):
    return 4 + 4 * strength


def derive(password, salt, strength):
    """(AES key, HMAC key, verifier) of a password (bytes) and a salt."""
    length = key_length(strength)
    keys = hashlib.pbkdf2_hmac("sha1", password, salt, ITERATIONS, 2 * length + 2)
    return keys[:length], keys[length:2 * length], keys[2 * length:]


def key_stream(key, length):
    """length bytes of AES-CTR key stream, the counter little-endian from 1."""
    blocks = (length + 15) // 16
    counters = b"".join(struct.pack("<QQ", i + 1, 0) for i in range(blocks))
    result = subprocess.run(["openssl", "enc", "-aes-%d-ecb" % (len(key) * 8), "-K", key.hex(), "-nopad"],
                            input=counters, stdout=subprocess.PIPE, check=True)
    return result.stdout[:length]


def encrypt(password, data, strength=3, salt=None):
    """An AES entry's whole data for the (compressed) bytes data."""
    salt = salt if salt is not None else bytes((7 * i + strength) & 0xFF for i in range(salt_length(strength)))
    aes_key, hmac_key, verifier = derive(password, salt, strength)
    stream = key_stream(aes_key, len(data))
    encrypted = bytes(a ^ b for a, b in zip(data, stream))
    code = hmac.new(hmac_key, encrypted, "sha1").digest()[:10]
    return salt + verifier + encrypted + code


def aes_field(version, strength, method):
    return struct.pack("<HHHHBH", AES_TAG, 7, version, 0x4541, strength, method)


def aes_zip(path, entries, password, version=2, strength=3):
    """A Zip of AES entries [(name, plain bytes, method 0 or 8)]; AE-1
    (version 1) keeps each entry's CRC-32, AE-2 stores 0."""
    local_part = b""
    central = b""
    for name, plain, method in entries:
        if method == 8:
            compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
            packed = compressor.compress(plain) + compressor.flush()
        else:
            packed = plain
        data = encrypt(password, packed, strength)
        crc = zlib.crc32(plain) if version == 1 else 0
        extra = aes_field(version, strength, method)
        encoded = name.encode("utf-8")
        common = struct.pack("<HHHHHIII", 51, 0x0801, 99, 0x6000, 0x5821, crc, len(data), len(plain))
        offset = len(local_part)
        local_part += b"PK\x03\x04" + common + struct.pack("<HH", len(encoded), len(extra)) + encoded + extra + data
        central += (b"PK\x01\x02" + struct.pack("<H", 0x033F) + common +
                    struct.pack("<HHHHHII", len(encoded), len(extra), 0, 0, 0, 0o100644 << 16, offset) +
                    encoded + extra)
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(entries), len(entries), len(central),
                                      len(local_part), 0)
    with open(path, "wb") as f:
        f.write(local_part + central + end)
    return path


def aes_parts(archive_bytes, entry):
    """The offsets of an AES entry's salt, verifier, encrypted data and code,
    and of its central 0x9901 field's data, for an entry of
    unpack_support.zip_entries; also its strength."""
    central = entry["central"]
    name_length, extra_length = struct.unpack_from("<HH", archive_bytes, central + 28)
    extra = central + 46 + name_length
    found = s.extra_blocks(archive_bytes[extra:extra + extra_length]).get(AES_TAG)
    if found is None:
        raise AssertionError("no AES field in " + entry["name"])
    at = extra + found[0]
    strength = archive_bytes[at + 4 + 4]
    start = entry["data"]
    return {"strength": strength, "field": at, "salt": start, "verifier": start + salt_length(strength),
            "encrypted": start + salt_length(strength) + 2, "code": start + entry["compressed"] - 10}


def verifier_refuses(archive_bytes, entry, password):
    """Whether the entry's stored verifier tells password apart (a wrong
    one passes it with probability 1/65,536)."""
    parts = aes_parts(archive_bytes, entry)
    salt = archive_bytes[parts["salt"]:parts["verifier"]]
    return derive(password, salt, parts["strength"])[2] != archive_bytes[parts["verifier"]:parts["verifier"] + 2]
