/*
 * Finds blocks in an extra field, interprets three kinds of them and builds single blocks.
 * findExtraBlock() walks the tag and size pairs and returns a view of one block's data;
 * unicodePath(), applyZip64() and modificationFileTime() check the length of such a view before
 * they read from it. The views point into the caller's string and must not outlive it. A missing
 * or cut-off block is no error: the caller gets nothing, or its fields unchanged.
 */
#include "zip/extra_field.h"

#include "file_system/file_time.h"
#include "streams/crc32.h"
#include "zip/little_endian.h"

namespace format::zip {

namespace {

std::uint32_t crc32Of(const std::string& bytes) {
    algorithm::Crc32 crc(algorithm::Crc32::kZipInitial);
    crc.update(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    // CRC-32 ends with an inversion of all bits, applied here to the running value.
    return ~crc.value();
}

}  // namespace

std::string extraBlock(std::uint16_t tag, const std::string& data) {
    std::string bytes;
    appendLittleEndian(bytes, tag, 2);
    appendLittleEndian(bytes, data.size(), 2);
    return bytes + data;
}

std::optional<std::string_view> findExtraBlock(const std::string& extraField, std::uint16_t tag) {
    const std::string_view field(extraField);
    // The position never passes the field's end, as a block is stepped over only when its data
    // fits, so the unsigned subtraction cannot wrap. A first block with 9 data bytes moves it from
    // 0 to 13.
    for (std::size_t at = 0; field.size() - at >= kExtraBlockHeaderLength;) {
        const std::uint32_t blockTag = u16At(field, at);
        const std::size_t size = u16At(field, at + 2);
        const std::size_t data = at + kExtraBlockHeaderLength;
        if (field.size() - data < size) break;
        if (blockTag == tag) return field.substr(data, size);
        at = data + size;
    }
    return std::nullopt;
}

std::optional<std::string> unicodePath(const std::string& extraField, const std::string& storedName) {
    const std::optional<std::string_view> block = findExtraBlock(extraField, kUnicodePathTag);
    if (!block || block->size() < kUnicodePathNameOffset) return std::nullopt;
    if (static_cast<std::uint8_t>((*block)[0]) != kUnicodePathVersion) return std::nullopt;
    if (u32At(*block, 1) != crc32Of(storedName)) return std::nullopt;
    return std::string(block->substr(kUnicodePathNameOffset));
}

}  // namespace format::zip

namespace format::zip {

// Format notes: the values stand in the block only for the fields that
// need them, so each is taken from where the one before left off.
void applyZip64(const std::string& extraField, Zip64Fields& fields) {
    const std::optional<std::string_view> block = findExtraBlock(extraField, kZip64Tag);
    if (!block) return;
    std::size_t at = 0;
    // The list follows the order of the values in the block. If only the compressed size holds the
    // marker, its value is read at offset 0, not 8.
    for (std::uint64_t* field : {&fields.uncompressedSize, &fields.compressedSize, &fields.localHeaderOffset}) {
        if (*field != kZip64Marker) continue;
        // Once a value is cut off, the position of those after it is unknown, so the disk number
        // is left alone too.
        if (block->size() - at < 8) return;
        *field = u64At(*block, at);
        at += 8;
    }
    if (fields.diskNumberStart == kZip64DiskMarker && block->size() - at >= 4) {
        fields.diskNumberStart = u32At(*block, at);
    }
}

std::optional<std::uint64_t> modificationFileTime(const std::string& extraField) {
    if (const std::optional<std::string_view> ntfs = findExtraBlock(extraField, kNtfsTag)) {
        // The walk starts behind the reserved bytes, so a block shorter than 4 bytes must fail the
        // first test before the subtraction could wrap.
        for (std::size_t at = kNtfsReserved; at <= ntfs->size() && ntfs->size() - at >= kExtraBlockHeaderLength;) {
            const std::uint32_t tag = u16At(*ntfs, at);
            const std::size_t size = u16At(*ntfs, at + 2);
            const std::size_t data = at + kExtraBlockHeaderLength;
            if (ntfs->size() - data < size) break;
            if (tag == kNtfsTimesTag && size == kNtfsTimesSize) {
                const std::uint64_t modified = u64At(*ntfs, data);
                // Zero means that no time was kept; leaving the loop lets the extended timestamp
                // be tried.
                if (modified != 0) return modified;
                break;
            }
            at = data + size;
        }
    }
    if (const std::optional<std::string_view> stamp = findExtraBlock(extraField, kExtendedTimestampTag)) {
        if (stamp->size() >= 5 && (static_cast<std::uint8_t>((*stamp)[0]) & kExtendedTimestampModified)) {
            // The seconds are signed: 0xFFFFFFFF is -1, one second before 1970. The sum is made in
            // 64 bits and stays positive, since 32-bit seconds reach back only to 1901, well after
            // 1601.
            const auto seconds = static_cast<std::int32_t>(u32At(*stamp, 1));
            return static_cast<std::uint64_t>(seconds + static_cast<std::int64_t>(io::kSecondsFrom1601To1970)) *
                   io::kFileTimeTicksPerSecond;
        }
    }
    return std::nullopt;
}

}  // namespace format::zip
