// format::zip::EndHeader: the end of central directory record
// (APPNOTE 4.3.16), the last record of an archive.
//
//   offset  size  field
//        0     4  signature 50 4B 05 06
//        4     2  number of this disk
//        6     2  number of the disk where the central directory starts
//        8     2  number of central directory records on this disk
//       10     2  total number of central directory records
//       12     4  size of the central directory in bytes
//       16     4  offset of the start of the central directory
//       20     2  comment length c
//       22     c  comment
#pragma once

#include "zip/local_header.h"

namespace stream {
class RandomInput;
}

namespace format::zip {

inline constexpr Signature kEndSignature = {0x50, 0x4B, 0x05, 0x06};
inline constexpr std::uint32_t kEndFixedLength = 22;
// The record lies in the last kEndFixedLength + 65535 bytes of an archive:
// only its comment may follow it.
inline constexpr std::uint32_t kEndSearchWindow = kEndFixedLength + 65535;

// Field offsets inside the fixed part of the end record.
namespace end {
inline constexpr std::uint32_t kThisDisk = 4;
inline constexpr std::uint32_t kDirectoryDisk = 6;
inline constexpr std::uint32_t kRecordsOnThisDisk = 8;
inline constexpr std::uint32_t kTotalRecords = 10;
inline constexpr std::uint32_t kDirectorySize = 12;
inline constexpr std::uint32_t kDirectoryOffset = 16;
inline constexpr std::uint32_t kCommentLength = 20;
}  // namespace end

class EndHeader : public Header {
public:
    // What locate() returns when the input holds no end record.
    static constexpr std::uint64_t kNotFound = ~std::uint64_t{0};

    // Valid when it carries its signature.
    bool isValid() const override;
    void read(stream::Input& input, bool checkSignature) override;
    void write(stream::Output& output) override;
    std::uint32_t size() const override;
    // The position of the end record in the input, or kNotFound.  Moves the
    // input and reads into this record.
    virtual std::uint64_t locate(stream::RandomInput& input);

    Signature signature = kEndSignature;
    std::uint16_t thisDisk = 0;
    std::uint16_t directoryDisk = 0;
    std::uint16_t recordsOnThisDisk = 0;
    std::uint16_t totalRecords = 0;
    std::uint32_t directorySize = 0;
    std::uint32_t directoryOffset = 0;  // from the start of the archive
    std::string comment;                // bytes as stored
};

}  // namespace format::zip
