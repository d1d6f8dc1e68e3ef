// The two records of Zip64 (APPNOTE 4.3.14 and 4.3.15) that stand before
// the end of central directory record when the directory needs more than
// its 16- and 32-bit fields: more than 65,535 entries, or a directory or
// archive beyond 4 GiB.  The end record's fields are then 0xFFFF or
// 0xFFFFFFFF (some writers put the Zip64 records in any case).
//
// Zip64 end of central directory record:
//   offset  size  field
//        0     4  signature 50 4B 06 06
//        4     8  size of the rest of the record (from offset 12)
//       12     2  version made by
//       14     2  version needed to extract
//       16     4  number of this disk
//       20     4  number of the disk where the central directory starts
//       24     8  number of central directory records on this disk
//       32     8  total number of central directory records
//       40     8  size of the central directory in bytes
//       48     8  offset of the start of the central directory
//       56        extensible data (not used here)
//
// Zip64 end of central directory locator, right before the end record:
//   offset  size  field
//        0     4  signature 50 4B 06 07
//        4     4  number of the disk with the Zip64 end record
//        8     8  offset of the Zip64 end record
//       16     4  total number of disks
#pragma once

#include "zip/local_header.h"

namespace format::zip {

inline constexpr Signature kZip64EndSignature = {0x50, 0x4B, 0x06, 0x06};
inline constexpr std::uint32_t kZip64EndFixedLength = 56;
// The record size field counts from here.
inline constexpr std::uint32_t kZip64EndSizedFrom = 12;

inline constexpr Signature kZip64LocatorSignature = {0x50, 0x4B, 0x06, 0x07};
inline constexpr std::uint32_t kZip64LocatorLength = 20;

class Zip64EndHeader : public Header {
public:
    // Valid when it carries its signature.
    bool isValid() const override;
    void read(stream::Input& input, bool checkSignature) override;
    void write(stream::Output& output) override;
    std::uint32_t size() const override { return kZip64EndFixedLength; }

    Signature signature = kZip64EndSignature;
    std::uint64_t recordSize = kZip64EndFixedLength - kZip64EndSizedFrom;
    std::uint16_t versionMadeBy = 45;
    std::uint16_t versionNeeded = 45;
    std::uint32_t thisDisk = 0;
    std::uint32_t directoryDisk = 0;
    std::uint64_t recordsOnThisDisk = 0;
    std::uint64_t totalRecords = 0;
    std::uint64_t directorySize = 0;
    std::uint64_t directoryOffset = 0;  // from the start of the archive
};

class Zip64EndLocator : public Header {
public:
    // Valid when it carries its signature.
    bool isValid() const override;
    void read(stream::Input& input, bool checkSignature) override;
    void write(stream::Output& output) override;
    std::uint32_t size() const override { return kZip64LocatorLength; }

    Signature signature = kZip64LocatorSignature;
    std::uint32_t recordDisk = 0;
    std::uint64_t recordOffset = 0;  // of the Zip64 end record, from the start of the archive
    std::uint32_t totalDisks = 1;
};

}  // namespace format::zip
