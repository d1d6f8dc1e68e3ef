#include "front_end/locator/marked_executable_parser.h"

#include "engine/exceptions.h"
#include "front_end/locator/executable_marker.h"

#include <algorithm>
#include <cstring>

// Format notes: candidates are 0, 512, 1024, ... below min(size, limit).
// A candidate matches only when all 32 bytes lie inside the image; the
// marker's last byte is not zero, so a marker cut off by the end of the file
// never matches.  When the image is longer than the limit, the last
// candidate (limit - 512) still has its 32 bytes below the limit.  Nothing
// found gives 32: the Zip reader then looks for the central directory both
// relative to that start and relative to the start of the file.
std::uint32_t MarkedExecutableParser::archiveOffset(std::span<const std::uint8_t> image) {
    const std::uint64_t limit = std::min<std::uint64_t>(image.size(), searchLimit(image));
    for (std::uint64_t candidate = 0; candidate < limit; candidate += sfx::kMarkerAlignment) {
        if (image.size() - candidate < sfx::kMarkerLength) break;
        if (std::memcmp(image.data() + candidate, sfx::kMarker.bytes, sfx::kMarkerLength) == 0)
            return static_cast<std::uint32_t>(candidate + sfx::kMarkerLength);
    }
    return sfx::kMarkerLength;
}

std::uint32_t MarkedExecutableParser::searchLimit(std::span<const std::uint8_t> image) {
    const bool elf = image.size() >= sfx::kElfMagic.size() &&
                     std::equal(sfx::kElfMagic.begin(), sfx::kElfMagic.end(), image.begin());
    return elf ? sfx::kElfMarkerSearchLimit : sfx::kMarkerSearchLimit;
}

MarkedExecutableParser::MarkedExecutableParser(const std::string& path) {
    if (!io::platform::mapFile(path, mapping_))
        throw un::exception("cannot open the executable", "MarkedExecutableParser");
}

MarkedExecutableParser::~MarkedExecutableParser() { close(); }

std::uint32_t MarkedExecutableParser::archiveOffset() const {
    return archiveOffset(std::span<const std::uint8_t>(mapping_.view, mapping_.size));
}

void MarkedExecutableParser::close() { io::platform::unmapFile(mapping_); }
