// morva5::FileInfo: the unpacker's record of the current file entry.
#pragma once

#include <cstdint>
#include <string>

#include "engine/property.h"

namespace morva5 {

struct FileInfo {
    void reset() {
        name.clear();
        packedSize.reset();
        expandedSize.reset();
        modified.reset();
        method.reset();
        methodName.clear();
    }

    // While scanning: the entry's name as stored ("/" separates folders).
    // While extracting: the full output path of the entry.
    std::string name;
    // The entry's compressed size as stored.
    Property<std::uint64_t> packedSize;
    // The entry's uncompressed size.
    Property<std::uint64_t> expandedSize;
    // The entry's time in seconds since 1970-01-01 00:00 UTC (low 32 bits);
    // 0 when the archive names no moment.
    Property<std::uint32_t> modified;
    // The entry's compression method and its name ("deflated", "bzip2"),
    // so that a refusal can say what it refused.
    Property<std::uint32_t> method;
    std::string methodName;
};

}  // namespace morva5
