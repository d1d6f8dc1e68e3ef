// The built-in destination setting of a stub: on Windows the RT_RCDATA
// resource "DESTINATION", on Linux a field of the stub's settings record.
//
//   offset 0   1 byte       folder code (below)
//   offset 1   up to 259    the folder path, NUL-terminated; read only for
//                           the code kStoredPath
//
// The stubs carry the full 260 bytes, so mksfx can store any path in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

enum DestinationCode : std::uint8_t {
    kCurrentFolder = 0,  // also every value not listed here
    kWindowsFolder = 1,
    kSystemFolder = 2,
    kTemporaryFolder = 3,
    kStoredPath = 4,
};

inline constexpr std::size_t kDestinationCodeOffset = 0;
inline constexpr std::size_t kDestinationPathOffset = 1;
inline constexpr std::size_t kDestinationPathMaximum = 259;  // characters, NUL not counted
inline constexpr std::size_t kDestinationRecordSize = 260;

}  // namespace sfx
