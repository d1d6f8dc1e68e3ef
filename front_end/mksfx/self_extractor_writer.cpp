/*
 * Copies the stub, the padding with the marker, and the archive to the output strictly in that
 * order, the archive in 64 KiB pieces with a look at the interrupt before each.
 */
#include "front_end/mksfx/self_extractor_writer.h"

#include "engine/exceptions.h"
#include "file_system/platform.h"
#include "front_end/locator/executable_marker.h"

namespace sfx {

std::vector<std::uint8_t> SelfExtractorWriter::separator(std::size_t stubSize) {
    // A stub of 1000 bytes gets 24 zeros; one of 1024 gets none, because the outer remainder turns
    // 512 into 0.
    const std::size_t padding = (kMarkerAlignment - stubSize % kMarkerAlignment) % kMarkerAlignment;
    std::vector<std::uint8_t> bytes(padding, 0);
    bytes.insert(bytes.end(), kMarker.bytes, kMarker.bytes + kMarkerLength);
    return bytes;
}

void SelfExtractorWriter::writeStub(const std::vector<std::uint8_t>& stub, io::File& output) {
    const std::vector<std::uint8_t> between = separator(stub.size());
    output.write(stub.data(), static_cast<std::uint32_t>(stub.size()));
    output.write(between.data(), static_cast<std::uint32_t>(between.size()));
}

void SelfExtractorWriter::write(const std::vector<std::uint8_t>& stub, std::istream& archive, io::File& output) {
    writeStub(stub, output);
    std::vector<char> buffer(1 << 16);
    while (archive) {
        if (io::platform::interrupted()) throw un::exception("interrupted", "mksfx");
        archive.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read comes up short and ends the loop; gcount() is what it did deliver.
        output.write(buffer.data(), static_cast<std::uint32_t>(archive.gcount()));
    }
    if (archive.bad()) throw un::exception("cannot read the archive", "mksfx");
}

}  // namespace sfx
