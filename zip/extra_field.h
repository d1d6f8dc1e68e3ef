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

// The data of the first block with that tag.  A block whose size runs past
// the end of the field is damaged and counts as absent, as do all after it.
std::optional<std::string_view> findExtraBlock(const std::string& extraField, std::uint16_t tag);

// The UTF-8 name of a Unicode Path block that belongs to storedName (its
// version is 1 and its CRC-32 matches), else nothing.
std::optional<std::string> unicodePath(const std::string& extraField, const std::string& storedName);

}  // namespace format::zip
