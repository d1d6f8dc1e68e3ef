/*
 * Turns a corpus archive into a list of entries with their compressed bytes, reads what each
 * should expand to, and builds the transform that expands it. A test looks for the corpus first,
 * then reads the archive and its manifest lines, picks the entries with a legacy method and runs
 * each one's decoder with the count supplied beside it. The two checksum functions then judge the
 * output. Nothing is kept between calls, and malformed archives or unreadable files are reported
 * as std::runtime_error.
 */
#include "decompressors/legacy_corpus_support.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "decompressors/implode_decompressor.h"
#include "decompressors/reduce_decompressor.h"
#include "decompressors/shrink_decompressor.h"

namespace test::legacy {

namespace {

// Bytes 34 12 give 0x1234. The bounds check comes before the indexing, which has none of its own.
std::uint32_t le16(const Bytes& b, std::size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("archive too short");
    return b[at] | (b[at + 1] << 8);
}

// le16 returns an unsigned 32-bit value, so shifting the upper half by 16 cannot overflow a signed
// int.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("archive too short");
    return le16(b, at) | (le16(b, at + 2) << 16);
}

}  // namespace

// Probes for the manifest, not the folder, so a folder without manifest.tsv counts as absent.
std::string corpusDir() {
    std::string dir = SFX_CORPUS_DIR;
    std::ifstream probe(dir + "/manifest.tsv");
    return probe ? dir : std::string();
}

Bytes readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path);
    // istreambuf_iterator reads raw characters; istream_iterator would skip bytes that look like
    // white space.
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Finds the end of central directory record (signature 0x06054b50) from
// the end, then walks the central headers (0x02014b50) and, for each, the
// local header (0x04034b50) it points to.
std::vector<Entry> readArchive(const std::string& path) {
    Bytes archive = readFile(path);
    if (archive.size() < 22) throw std::runtime_error("no end record in " + path);
    // 22 is the length of an end record without a comment, so this is the last place one can
    // start. The size check above keeps the subtraction from wrapping.
    std::size_t end = archive.size() - 22;
    while (le32(archive, end) != 0x06054b50) {
        // Tested before the decrement, because end is unsigned and would wrap below zero.
        if (end == 0) throw std::runtime_error("no end record in " + path);
        --end;
    }
    std::uint32_t entries = le16(archive, end + 10);
    std::size_t at = le32(archive, end + 16);
    std::vector<Entry> result;
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (le32(archive, at) != 0x02014b50) throw std::runtime_error("bad central header");
        Entry entry;
        entry.method = static_cast<std::uint16_t>(le16(archive, at + 10));
        entry.crc32 = le32(archive, at + 16);
        entry.compressedSize = le32(archive, at + 20);
        entry.size = le32(archive, at + 24);
        std::uint32_t nameLength = le16(archive, at + 28);
        std::uint32_t extraLength = le16(archive, at + 30);
        std::uint32_t commentLength = le16(archive, at + 32);
        std::size_t local = le32(archive, at + 42);
        entry.name.assign(archive.begin() + at + 46, archive.begin() + at + 46 + nameLength);
        // Steps to the next central header: 46 fixed bytes, then the three variable fields. The
        // name must be copied first, as it is located from the old value.
        at += 46 + nameLength + extraLength + commentLength;

        if (le32(archive, local) != 0x04034b50) throw std::runtime_error("bad local header");
        entry.flags = static_cast<std::uint16_t>(le16(archive, local + 6));
        // Uses the local header's own lengths, because its extra field may differ in length from
        // the central one. With a 9-byte name and no extra field, data starts 39 bytes after the
        // header.
        std::size_t data = local + 30 + le16(archive, local + 26) + le16(archive, local + 28);
        // Checked before the copy, whose iterators would otherwise run past the archive.
        if (data + entry.compressedSize > archive.size()) {
            throw std::runtime_error("data too short");
        }
        entry.data.assign(archive.begin() + data, archive.begin() + data + entry.compressedSize);
        result.push_back(std::move(entry));
    }
    return result;
}

std::map<std::string, ManifestLine> readManifest(const std::string& archive) {
    std::ifstream file(corpusDir() + "/manifest.tsv");
    std::map<std::string, ManifestLine> result;
    std::string line;
    std::getline(file, line);  // the column names
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string name, entry, method, flags, size, crc, sha;
        std::getline(fields, name, '\t');
        std::getline(fields, entry, '\t');
        std::getline(fields, method, '\t');
        std::getline(fields, flags, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, crc, '\t');
        std::getline(fields, sha, '\t');
        // Skipped before the numbers are parsed, so a line of another archive cannot make stoul
        // throw. An archive without lines gives an empty map.
        if (name != archive) continue;
        // A repeated entry name overwrites the earlier line, so the last one wins.
        ManifestLine& out = result[entry];
        out.method = method;
        out.size = static_cast<std::uint32_t>(std::stoul(size));
        out.crc32 = static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16));
        out.sha256 = sha;
    }
    return result;
}

// Table-driven, lowest bit first: each table entry is the effect of eight single-bit steps on one
// byte value. Empty input gives 0, the complement of the starting value.
std::uint32_t crc32(const Bytes& bytes) {
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    std::uint32_t value = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) value = (value >> 8) ^ table[(value ^ b) & 0xFF];
    return ~value;
}

// FIPS 180-4.
std::string sha256(const Bytes& bytes) {
    static const std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    Bytes message = bytes;
    // Taken before padding, because the trailer must hold the length of the original input.
    std::uint64_t bitLength = static_cast<std::uint64_t>(bytes.size()) * 8;
    // Padding leaves exactly 8 bytes for the length in the last block. "abc" grows to 4 bytes,
    // then 56, then 64: one block. An input of 56 bytes has no room left and takes two.
    message.push_back(0x80);
    while (message.size() % 64 != 56) message.push_back(0);
    for (int i = 7; i >= 0; --i) message.push_back(static_cast<std::uint8_t>(bitLength >> (8 * i)));
    // n must stay within 1 to 31, since a shift by 32 is undefined; the calls here use 2 to 25.
    auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t* p = &message[block + 4 * i];
            // Words are big-endian. The first byte is widened to unsigned because shifting it by
            // 24 as an int could reach the sign bit.
            w[i] = (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        }
        for (int i = 16; i < 64; ++i) {
            std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6],
                      hh = h[7];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) +
                               ((e & f) ^ (~e & g)) + k[i] + w[i];
            std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) +
                               ((a & b) ^ (a & c) ^ (b & c));
            // The order matters: each variable takes its neighbour's old value before that
            // neighbour is overwritten, and e needs d from before the shift.
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d;
        h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
    }
    std::string hex;
    // Eight digits and the terminating zero. The padded format keeps leading zeros, so the result
    // is always 64 characters long.
    char digits[9];
    for (std::uint32_t word : h) {
        std::snprintf(digits, sizeof digits, "%08x", word);
        hex += digits;
    }
    return hex;
}

bool isLegacyMethod(std::uint16_t method) { return method >= 1 && method <= 6; }

Decoder decoderFor(const Entry& entry) {
    Decoder decoder;
    if (entry.method == 1) {
        decoder.transform = std::make_unique<algorithm::zip::ShrinkDecompressor>();
        // Unshrink is bounded by the compressed bytes it reads; the other methods are bounded by
        // the bytes they write, hence the uncompressed size.
        decoder.count = entry.compressedSize;
    } else if (entry.method >= 2 && entry.method <= 5) {
        // Methods 2 to 5 become reduction factors 1 to 4.
        decoder.transform = std::make_unique<algorithm::zip::ReduceDecompressor>(entry.method - 1);
        decoder.count = entry.size;
    } else if (entry.method == 6) {
        decoder.transform = std::make_unique<algorithm::zip::ImplodeDecompressor>(
            (entry.flags & 4) != 0, (entry.flags & 2) != 0);
        decoder.count = entry.size;
    }
    // For another method the transform is still null and the count 0, so callers check
    // isLegacyMethod or pick a known entry first.
    return decoder;
}

}  // namespace test::legacy
