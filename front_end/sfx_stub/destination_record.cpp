/*
 * Converts a destination setting to and from the two fixed-layout byte records, and counts the
 * code points of a UTF-8 text while checking that it is well formed. Both readers check the
 * record's length before indexing it and take the path through textAt; both writers build a
 * zero-filled record through filledRecord. Nothing here checks the 259-character limit or chooses
 * between the two records, so callers do both. No state is kept between calls.
 */
#include "front_end/sfx_stub/destination_record.h"

#include <algorithm>
#include <cassert>

#include "file_system/utf8.h"

namespace sfx {
namespace {

// The text from offset up to the first NUL or the end of the record.
std::string textAt(std::span<const std::uint8_t> record, std::size_t offset) {
    // An offset equal to the size also gives an empty text, so a record cut off right after its
    // code byte still reads as a setting with no path.
    if (record.size() <= offset) return {};
    const auto start = record.begin() + static_cast<std::ptrdiff_t>(offset);
    return std::string(start, std::find(start, record.end(), std::uint8_t{0}));
}

// A record of size bytes holding code at codeOffset and path at pathOffset.
std::vector<std::uint8_t> filledRecord(std::size_t size, std::size_t codeOffset, std::uint8_t code,
                                 std::size_t pathOffset, const std::string& path) {
    // The longest paths fit: 259 four-byte characters from offset 2 end at 1038 of 1040, while 259
    // ASCII characters from offset 1 fill all 260 bytes, leaving no NUL, and textAt then stops at
    // the record's end.
    assert(pathOffset + path.size() <= size);
    std::vector<std::uint8_t> bytes(size, 0);
    bytes[codeOffset] = code;
    std::copy(path.begin(), path.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pathOffset));
    return bytes;
}

}  // namespace

std::optional<Destination> readUtf8Destination(std::span<const std::uint8_t> record) {
    // The length test comes first and covers both reads, as the state byte lies before the code
    // byte.
    if (record.size() <= kUtf8CodeOffset || record[kUtf8StateOffset] != kUtf8RecordInForce) return std::nullopt;
    Destination destination{record[kUtf8CodeOffset], {}};
    if (destination.code == kStoredPath) destination.path = textAt(record, kUtf8PathOffset);
    return destination;
}

std::optional<Destination> readAnsiDestination(std::span<const std::uint8_t> record) {
    if (record.size() <= kDestinationCodeOffset) return std::nullopt;
    Destination destination{record[kDestinationCodeOffset], {}};
    if (destination.code == kStoredPath) destination.path = textAt(record, kDestinationPathOffset);
    return destination;
}

// Format notes: a lead byte 110xxxxx, 1110xxxx or 11110xxx is followed by
// one, two or three continuation bytes 10xxxxxx; overlong forms,
// surrogates (U+D800 to U+DFFF) and values above U+10FFFF are not UTF-8.
std::optional<std::size_t> utf8Characters(const std::string& text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        std::uint32_t value;
        if (lead < 0x80) {
            length = 1, value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, value = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // Subtracting cannot wrap, since i is below the size here; it also keeps the loop below
        // inside the text.
        if (text.size() - i < length) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            value = value << 6 | (next & 0x3F);
        }
        // Indexed by sequence length, the smallest value that needs it: C0 80 decodes to 0, below
        // 0x80, and is refused.
        constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kShortest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return std::nullopt;
        i += length;
    }
    return characters;
}

std::vector<std::uint8_t> utf8DestinationRecord(const Destination& destination) {
    std::vector<std::uint8_t> bytes = filledRecord(kUtf8DestinationRecordSize, kUtf8CodeOffset, destination.code,
                                                   kUtf8PathOffset, destination.path);
    // filledRecord leaves this byte zero, which readUtf8Destination takes as not in force.
    bytes[kUtf8StateOffset] = kUtf8RecordInForce;
    return bytes;
}

std::vector<std::uint8_t> ansiDestinationRecord(const Destination& destination) {
    // The code is written unchanged even when the path is dropped, so kStoredPath may stand with
    // an empty path.
    return filledRecord(kDestinationRecordSize, kDestinationCodeOffset, destination.code, kDestinationPathOffset,
                  io::utf8::isAscii(destination.path) ? destination.path : std::string());
}

}  // namespace sfx
