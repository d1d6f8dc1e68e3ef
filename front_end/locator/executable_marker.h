// The 32-byte marker that separates a self-extractor's program image from
// the Zip archive appended behind it.
//
// Layout of a self-extractor file:
//   offset 0            the program image (headers, code, data, resources)
//   offset 512 * k      the 32 marker bytes, below 524,288 (0x80000) in a PE
//                       image, below 2,097,152 (0x200000) in an ELF image;
//                       normally the first 512-byte boundary at or after the
//                       image
//   marker + 32         an ordinary Zip archive, unchanged; its offsets (the
//                       end record's central directory offset, the central
//                       headers' local header offsets) count from here
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sfx {

inline constexpr std::size_t kMarkerLength = 32;
// Candidate positions of the marker are the multiples of this step...
inline constexpr std::uint32_t kMarkerAlignment = 512;
// ...below this limit, so the Windows stub must stay smaller than 512 KiB...
inline constexpr std::uint32_t kMarkerSearchLimit = 0x80000;
// ...and below this one in an ELF image (a file that starts with the ELF
// magic): the Linux stub, linked statically, must stay below 2 MiB.
inline constexpr std::uint32_t kElfMarkerSearchLimit = 0x200000;
inline constexpr std::array<std::uint8_t, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};

// The stub's own copy of the marker (the constant it compares against)
// must never lie at a 512-byte boundary of its file, or the search would
// stop there.  Sections of a PE or ELF image keep the parity of their
// addresses in the file (they start at file offsets that are multiples of
// 512 or of the page size), so a copy at an odd address lies at an odd file
// offset: the aligned record below puts the bytes at address 64k + 1.
struct alignas(64) PlacedMarker {
    std::uint8_t lead;
    std::uint8_t bytes[kMarkerLength];
};

inline constexpr PlacedMarker kMarker = {
    0,
    {0x9A, 0xC1, 0x89, 0xE7, 0x33, 0x0E, 0x26, 0xC6, 0x16, 0x70, 0xD8, 0x4C, 0xB1, 0x54, 0xF5, 0x10,
     0x7E, 0xFB, 0x24, 0xDA, 0xBD, 0x4C, 0x11, 0x80, 0x0A, 0xBA, 0xAA, 0xF2, 0x50, 0xC4, 0x28, 0xD7}};

}  // namespace sfx
