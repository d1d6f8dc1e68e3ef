// format::zip::CentralHeader: one entry of the central directory
// (APPNOTE 4.3.12).
//
//   offset      size  field
//        0         4  signature 50 4B 01 02
//        4         2  version made by
//        6         2  version needed to extract
//        8         2  general purpose bit flag
//       10         2  compression method
//       12         2  last modification time (DOS)
//       14         2  last modification date (DOS)
//       16         4  CRC-32
//       20         4  compressed size
//       24         4  uncompressed size
//       28         2  file name length n
//       30         2  extra field length e
//       32         2  file comment length c
//       34         2  disk number start
//       36         2  internal file attributes
//       38         4  external file attributes
//       42         4  relative offset of the local header
//       46         n  file name
//   46 + n         e  extra field
//   46 + n + e     c  file comment
//
// Offsets 6 to 31 hold the same fields, in the same order, as offsets 4 to
// 29 of the local header; writeCommon() writes them for both.
#pragma once

#include "zip/local_header.h"

namespace format {
class LittleEndianWriter;
}

namespace format::zip {

inline constexpr Signature kCentralSignature = {0x50, 0x4B, 0x01, 0x02};
inline constexpr std::uint32_t kCentralFixedLength = 46;

// Field offsets inside the fixed part of a central directory header.
namespace central {
inline constexpr std::uint32_t kVersionMadeBy = 4;
inline constexpr std::uint32_t kVersionNeeded = 6;
inline constexpr std::uint32_t kFlags = 8;
inline constexpr std::uint32_t kMethod = 10;
inline constexpr std::uint32_t kTime = 12;
inline constexpr std::uint32_t kDate = 14;
inline constexpr std::uint32_t kCrc32 = 16;
inline constexpr std::uint32_t kCompressedSize = 20;
inline constexpr std::uint32_t kUncompressedSize = 24;
inline constexpr std::uint32_t kNameLength = 28;
inline constexpr std::uint32_t kExtraLength = 30;
inline constexpr std::uint32_t kCommentLength = 32;
inline constexpr std::uint32_t kDiskNumberStart = 34;
inline constexpr std::uint32_t kInternalAttributes = 36;
inline constexpr std::uint32_t kExternalAttributes = 38;
inline constexpr std::uint32_t kLocalHeaderOffset = 42;
}  // namespace central

// Host systems, the high byte of "version made by" (APPNOTE 4.4.2).
inline constexpr std::uint8_t kHostMsDos = 0;  // and OS/2 FAT, Windows FAT
inline constexpr std::uint8_t kHostUnix = 3;
inline constexpr std::uint8_t kHostOs2Hpfs = 6;
inline constexpr std::uint8_t kHostNtfs = 10;
inline constexpr std::uint8_t kHostVfat = 14;
inline constexpr std::uint8_t kHostOsX = 19;

// The hosts that write names in the DOS code page and DOS attributes.
inline bool isDosFamilyHost(std::uint8_t host) {
    return host == kHostMsDos || host == kHostOs2Hpfs || host == kHostNtfs || host == kHostVfat;
}

// External attributes of entries made on those hosts: the low byte holds
// the DOS attributes, in which this bit marks a folder.
inline constexpr std::uint32_t kDosFolderAttribute = 0x10;

// External attributes of entries made on Unix hosts (APPNOTE 4.4.15): the
// high 16 bits hold the file's st_mode.
inline constexpr std::uint32_t kUnixFileType = 0170000;
inline constexpr std::uint32_t kUnixSymbolicLink = 0120000;
inline constexpr std::uint32_t kUnixRegularFile = 0100000;
inline constexpr std::uint32_t kUnixFolder = 0040000;
inline constexpr std::uint32_t kUnixPermissions = 0777;  // read, write, execute for all three

class CentralHeader : public Header {
public:
    // Valid when it carries its signature.
    bool isValid() const override;
    void read(stream::Input& input, bool checkSignature) override;
    void write(stream::Output& output) override;
    std::uint32_t size() const override;
    // Writes the local file header that belongs to this entry.
    virtual void writeLocal(stream::Output& output);

    // Writes the fields shared with the local header, from the version
    // needed through the extra field length, in local header order.
    void writeCommon(LittleEndianWriter& writer);

    Signature signature = kCentralSignature;
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t modificationTime = 0;  // DOS time, local
    std::uint16_t modificationDate = 0;  // DOS date, local
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t diskNumberStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;  // from the start of the archive
    std::string fileName;    // bytes as stored; a folder's ends in "/"
    std::string extraField;  // bytes as stored
    std::string comment;     // bytes as stored
};

}  // namespace format::zip
