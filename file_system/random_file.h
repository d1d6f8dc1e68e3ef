// io::random::File: a file with free positioning and true truncation.
#pragma once

#include <cstdint>

#include "file_system/file.h"

namespace io::random {

class File : public io::File {
public:
    File() = default;

    // Sets the end of the file at size, growing or shrinking it, and keeps
    // the current position, even when that now lies beyond the end.
    // Nothing when closed.
    void resize(std::uint64_t size) override;

    // Moves to an absolute position; nothing when closed.
    void seek(std::uint64_t position);
    // Reads up to count bytes at position without moving the current
    // position; fewer, or 0, at the end.  Threads may call it at once.
    std::uint32_t readAt(std::uint64_t position, void* buffer, std::uint32_t count);
};

}  // namespace io::random
