#include "zip/end_header.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/exceptions.h"
#include "streams/random_input.h"
#include "zip/little_endian.h"

namespace format::zip {

bool EndHeader::isValid() const { return signature == kEndSignature; }

void EndHeader::read(stream::Input& input, bool checkSignature) {
    LittleEndianReader reader(input);
    signature.fill(0xFF);
    reader.block(signature.data(), static_cast<std::uint32_t>(signature.size()));
    if (checkSignature && signature != kEndSignature)
        throw format::Exception("bad header artfact in format::zip::EndHeader::read()", "format");
    thisDisk = reader.u16();
    directoryDisk = reader.u16();
    recordsOnThisDisk = reader.u16();
    totalRecords = reader.u16();
    directorySize = reader.u32();
    directoryOffset = reader.u32();
    std::uint16_t commentLength = reader.u16();
    reader.bytes(comment, commentLength);
}

void EndHeader::write(stream::Output& output) {
    LittleEndianWriter writer(output);
    writer.block(signature.data(), static_cast<std::uint32_t>(signature.size()));
    writer.u16(thisDisk);
    writer.u16(directoryDisk);
    writer.u16(recordsOnThisDisk);
    writer.u16(totalRecords);
    writer.u32(directorySize);
    writer.u32(directoryOffset);
    if (comment.size() > kLongestVariableField)
        throw format::Exception("archive comment is too long in format::zip::EndHeader::write()",
                                "format");
    writer.u16(static_cast<std::uint16_t>(comment.size()));
    writer.bytes(comment);
}

std::uint32_t EndHeader::size() const {
    return kEndFixedLength + static_cast<std::uint32_t>(comment.size());
}

// Format notes: the end record is the last record of the archive and only
// its comment (at most 65535 bytes) may follow it, so it starts within the
// last 65557 bytes.  Most archives have no comment: the last 22 bytes are
// tried first.  Otherwise the window is searched backwards for the
// signature alone and the match nearest the end wins.  The comment length
// found at a match is not compared with the bytes that remain, so archives
// whose comment length is off, or which carry a few bytes of trailing junk,
// are still found.  The window comes in as many block reads as the input
// needs: a buffered input hands out at most one buffer per read.
std::uint64_t EndHeader::locate(stream::RandomInput& input) {
    const std::uint64_t total = input.size();
    if (total < kEndFixedLength) return kNotFound;

    input.seek(total - kEndFixedLength);
    read(input, false);
    if (isValid()) return total - kEndFixedLength;

    const auto window =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(total, kEndSearchWindow));
    const std::uint64_t start = total - window;
    input.seek(start);
    auto buffer = std::make_unique<std::uint8_t[]>(window);
    const std::uint32_t got = LittleEndianReader(input).block(buffer.get(), window);
    if (got < kEndFixedLength) return kNotFound;
    for (std::uint32_t p = got - kEndFixedLength + 1; p-- > 0;) {
        if (std::memcmp(buffer.get() + p, kEndSignature.data(), kEndSignature.size()) == 0)
            return start + p;
    }
    return kNotFound;
}

}  // namespace format::zip
