// The extra field of a local or central header (APPNOTE 4.5.1): a sequence
// of blocks, each
//
//   offset  size  field
//        0     2  header ID (the block's tag)
//        2     2  data size n
//        4     n  data
//
// Tags from 0x0000 to 0x7FFF belong to PKWARE's list, the others to other
// writers; a reader skips the blocks it does not know by their size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace format::zip {

inline constexpr std::uint32_t kExtraBlockHeaderLength = 4;

// Info-ZIP's Unicode Path field (APPNOTE 4.6.9):
//   offset 0  1  version, 1
//   offset 1  4  CRC-32 of the header's file name as stored
//   offset 5     the name in UTF-8
// The CRC ties the field to the name it was written for: a tool that
// renames the entry without knowing the field leaves a mismatch.
inline constexpr std::uint16_t kUnicodePathTag = 0x7075;
inline constexpr std::uint8_t kUnicodePathVersion = 1;
inline constexpr std::uint32_t kUnicodePathNameOffset = 5;

// Zip64 extended information (APPNOTE 4.5.3): in a central header, the
// 64-bit values of the fields whose 32-bit value is 0xFFFFFFFF (the 16-bit
// disk number: 0xFFFF, then 4 bytes), only those, in this order:
// uncompressed size, compressed size, local header offset, disk number.
inline constexpr std::uint16_t kZip64Tag = 0x0001;
inline constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;
inline constexpr std::uint16_t kZip64DiskMarker = 0xFFFF;

// NTFS times (APPNOTE 4.5.5): 4 reserved bytes, then tag and size pairs;
// tag 1 of size 24 holds the modification, access and creation times, each
// 8 bytes of 100 ns since 1601-01-01 UTC, 0 for a time not kept.
inline constexpr std::uint16_t kNtfsTag = 0x000A;
inline constexpr std::uint32_t kNtfsReserved = 4;
inline constexpr std::uint16_t kNtfsTimesTag = 0x0001;
inline constexpr std::uint32_t kNtfsTimesSize = 24;

// Info-ZIP's extended timestamp: a flags byte (bit 0: the modification
// time follows), then signed 32-bit seconds since 1970-01-01 UTC.  The
// central copy holds the modification time only, whatever its flags say,
// so what is there is told by the block's size.
inline constexpr std::uint16_t kExtendedTimestampTag = 0x5455;
inline constexpr std::uint8_t kExtendedTimestampModified = 1u << 0;

// The sizes, offset and disk of a central header, where its fields carry
// the Zip64 markers.
struct Zip64Fields {
    std::uint64_t uncompressedSize;
    std::uint64_t compressedSize;
    std::uint64_t localHeaderOffset;
    std::uint32_t diskNumberStart;
};

// Replaces each field that holds its marker by its value from the Zip64
// block; fields the block does not reach keep their markers.
void applyZip64(const std::string& extraField, Zip64Fields& fields);

// The modification time the extra field keeps, as a file time (100 ns
// since 1601-01-01 UTC): the NTFS time first, then the extended timestamp.
std::optional<std::uint64_t> modificationFileTime(const std::string& extraField);

// A block of that tag around data (at most 65,535 bytes).
std::string extraBlock(std::uint16_t tag, const std::string& data);

// The data of the first block with that tag.  A block whose size runs past
// the end of the field is damaged and counts as absent, as do all after it.
std::optional<std::string_view> findExtraBlock(const std::string& extraField, std::uint16_t tag);

// The UTF-8 name of a Unicode Path block that belongs to storedName (its
// version is 1 and its CRC-32 matches), else nothing.
std::optional<std::string> unicodePath(const std::string& extraField, const std::string& storedName);

}  // namespace format::zip
