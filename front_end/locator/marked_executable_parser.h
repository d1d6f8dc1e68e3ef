// MarkedExecutableParser: finds where the Zip archive embedded in a
// self-extractor begins.
//
// The executable is mapped read-only as a whole and never read into
// memory; the search touches at most 1024 candidates of 32 bytes within the
// first 512 KiB of a PE image, 4096 within the first 2 MiB of an ELF image.
#pragma once

#include "file_system/platform.h"

#include <cstdint>
#include <span>
#include <string>

class MarkedExecutableParser {
public:
    // Maps the file; a file that cannot be opened or mapped throws
    // un::exception "cannot open the executable" (module
    // "MarkedExecutableParser").
    explicit MarkedExecutableParser(const std::string& path);
    ~MarkedExecutableParser();
    MarkedExecutableParser(const MarkedExecutableParser&) = delete;
    MarkedExecutableParser& operator=(const MarkedExecutableParser&) = delete;

    // The archive start: the byte after the marker.
    std::uint32_t archiveOffset() const;
    // Releases the view, the mapping and the file; done once.
    void close();

    // The archive start inside an image: the byte after the first marker
    // found at a 512-byte boundary below the search limit, or 32 when there
    // is none (the file is then read as if the marker stood at offset 0).
    static std::uint32_t archiveOffset(std::span<const std::uint8_t> image);
    // The search limit of an image: 2 MiB for one that starts with the ELF
    // magic, 512 KiB for any other.
    static std::uint32_t searchLimit(std::span<const std::uint8_t> image);

private:
    io::platform::FileMapping mapping_;  // file handle, mapping handle and view, in that order
};
