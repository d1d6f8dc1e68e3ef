// format::zip::LocalHeader: the local file header that stands in front of
// every entry's data (APPNOTE 4.3.7).
//
//   offset  size  field
//        0     4  signature 50 4B 03 04
//        4     2  version needed to extract
//        6     2  general purpose bit flag
//        8     2  compression method
//       10     2  last modification time (DOS)
//       12     2  last modification date (DOS)
//       14     4  CRC-32
//       18     4  compressed size
//       22     4  uncompressed size
//       26     2  file name length n
//       28     2  extra field length e
//       30     n  file name
//   30 + n     e  extra field
//
// The general purpose flags and the method numbers below are shared with
// the central directory header, which repeats these fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "zip/header.h"

namespace format::zip {

using Signature = std::array<std::uint8_t, 4>;

inline constexpr Signature kLocalSignature = {0x50, 0x4B, 0x03, 0x04};
inline constexpr std::uint32_t kLocalFixedLength = 30;

// Field offsets inside the fixed part of a local header.
namespace local {
inline constexpr std::uint32_t kVersionNeeded = 4;
inline constexpr std::uint32_t kFlags = 6;
inline constexpr std::uint32_t kMethod = 8;
inline constexpr std::uint32_t kTime = 10;
inline constexpr std::uint32_t kDate = 12;
inline constexpr std::uint32_t kCrc32 = 14;
inline constexpr std::uint32_t kCompressedSize = 18;
inline constexpr std::uint32_t kUncompressedSize = 22;
inline constexpr std::uint32_t kNameLength = 26;
inline constexpr std::uint32_t kExtraLength = 28;
}  // namespace local

// General purpose bit flag (APPNOTE 4.4.4).
inline constexpr std::uint16_t kFlagEncrypted = 1u << 0;
// Bits 1 and 2 of an imploded entry (method 6); for method 8 they give the
// compression level used, which decoding does not need.
// Bit 1: an 8 KiB sliding dictionary (else 4 KiB).
inline constexpr std::uint16_t kFlagImplodeLargeDictionary = 1u << 1;
// Bit 2: three Shannon-Fano trees, the first for literals (else two).
inline constexpr std::uint16_t kFlagImplodeLiteralTree = 1u << 2;
// CRC-32 and sizes are zero here and follow the data in a data descriptor.
inline constexpr std::uint16_t kFlagDataDescriptor = 1u << 3;
// The name and the comment are UTF-8.
inline constexpr std::uint16_t kFlagUtf8 = 1u << 11;

// Compression methods (APPNOTE 4.4.5).
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodShrunk = 1;
inline constexpr std::uint16_t kMethodReducedFirst = 2;  // factor 1
inline constexpr std::uint16_t kMethodReducedLast = 5;   // factor 4
inline constexpr std::uint16_t kMethodImploded = 6;
inline constexpr std::uint16_t kMethodTokenized = 7;     // never supported
inline constexpr std::uint16_t kMethodDeflated = 8;
inline constexpr std::uint16_t kMethodDeflate64 = 9;
// WinZip's AES encryption (AE-1 and AE-2): the method the data was
// compressed with stands in the entry's 0x9901 extra field.
inline constexpr std::uint16_t kMethodAes = 99;

// The name of a compression method (APPNOTE 4.4.5), for messages: "stored",
// "deflated", "bzip2", ...; "unknown" for numbers the format does not name.
const char* methodName(std::uint16_t method);

// The highest "version needed to extract" this reader handles (4.5: Zip64;
// 2.0 is deflate, folders and traditional encryption).  Only the low byte
// is the version; the high byte repeats the host system.
inline constexpr std::uint16_t kHighestVersionNeeded = 45;
// AES entries need 5.1, which is taken for them alone.
inline constexpr std::uint16_t kAesVersionNeeded = 51;

// Whether this reader handles the version needed (its low byte) of an
// entry of that method.
bool isVersionHandled(std::uint16_t versionNeeded, std::uint16_t method);

// Whether this reader decodes data of that method: stored up to Deflate64,
// but not tokenizing (method 7).  (AES is no method of the data: it
// enciphers data of one of these.)
bool isMethodDecoded(std::uint16_t method);

// Names, extra fields and comments are at most this long: their lengths
// are 16-bit fields.
inline constexpr std::size_t kLongestVariableField = 65535;

class LocalHeader : public Header {
public:
    // Valid when it carries its signature, a method this reader knows (at
    // most 9, or AES) and a version needed it handles.
    bool isValid() const override;
    void read(stream::Input& input, bool checkSignature) override;
    void write(stream::Output& output) override;
    std::uint32_t size() const override;

    Signature signature = kLocalSignature;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t modificationTime = 0;  // DOS time, local
    std::uint16_t modificationDate = 0;  // DOS date, local
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::string fileName;    // bytes as stored, "/" separates folders
    std::string extraField;  // bytes as stored
};

}  // namespace format::zip
