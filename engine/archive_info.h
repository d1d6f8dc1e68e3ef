// morva5::ArchiveInfo: what the unpacker knows about the open archive.
#pragma once

#include <cstdint>
#include <string>

#include "engine/property.h"

namespace morva5 {

struct ArchiveInfo {
    // Clears what a scan accumulates; name, startOffset and kind stay.
    void reset() {
        expandedTotal.reset();
        encrypted = false;
    }

    // The archive file's path as passed to Unpacker::open.
    std::string name;
    // Offset of the archive inside its file; every offset stored in the
    // archive counts from here.
    std::uint32_t startOffset = 0;
    // The format kind (format kinds: 0 none, 5 Zip).
    std::uint32_t kind = 0;
    // Sum of the expanded sizes of all entries, wrapping at 32 bits.
    Property<std::uint32_t> expandedTotal;
    // At least one entry has the encryption flag (general purpose bit 0).
    bool encrypted = false;
};

}  // namespace morva5
