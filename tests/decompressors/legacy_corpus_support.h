// Test support for the legacy decompressors: reads a corpus archive just
// far enough to hand each entry's compressed bytes to a transform, and
// checks the expanded bytes against the corpus manifest.
//
// The archive is walked through its central directory (which always holds
// the sizes, also for entries that put them in a data descriptor) and the
// local headers (whose name and extra lengths place the data).  The CRC-32
// and SHA-256 here are small independent implementations for checking (the
// Inflate tests use the CRC-32 and the file reader too).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "streams/transform.h"

namespace test::legacy {

using Bytes = std::vector<std::uint8_t>;

struct Entry {
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;        // general purpose bit flag of the local header
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;         // uncompressed size
    Bytes data;                     // the compressed bytes
};

struct ManifestLine {
    std::string method;   // "shrunk", "reduced-4", "imploded", ...
    std::uint32_t crc32 = 0;
    std::uint32_t size = 0;
    std::string sha256;   // lower-case hex, or "-" where none is known
};

// The corpus folder, or an empty string when it is absent.
std::string corpusDir();
Bytes readFile(const std::string& path);
// Every entry of the archive, in central directory order.
std::vector<Entry> readArchive(const std::string& path);
// The manifest lines of one archive, by entry name.
std::map<std::string, ManifestLine> readManifest(const std::string& archive);

std::uint32_t crc32(const Bytes& bytes);
std::string sha256(const Bytes& bytes);

// The transform of an entry's method, as its entry decoder makes it, with
// the count its entry decoder passes.
struct Decoder {
    std::unique_ptr<stream::Transform> transform;
    std::uint64_t count = 0;
};
// nullptr transform for methods that are not the legacy ones.
Decoder decoderFor(const Entry& entry);
bool isLegacyMethod(std::uint16_t method);

}  // namespace test::legacy
