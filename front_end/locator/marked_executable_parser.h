// MarkedExecutableParser: finds where the Zip archive embedded in a
// self-extractor begins.
#pragma once

#include <cstdint>
#include <span>

class MarkedExecutableParser {
public:
    // The archive start inside an image: the byte after the first marker
    // found at a 512-byte boundary below 512 KiB, or 32 when there is none
    // (the file is then read as if the marker stood at offset 0).
    static std::uint32_t archiveOffset(std::span<const std::uint8_t> image);
};
