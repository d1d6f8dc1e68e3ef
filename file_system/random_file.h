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
};

}  // namespace io::random
