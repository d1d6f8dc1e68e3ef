#include "zip/extra_field.h"

#include "streams/crc32.h"

namespace format::zip {

namespace {

std::uint32_t u16At(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

std::uint32_t u32At(std::string_view bytes, std::size_t at) { return u16At(bytes, at) | u16At(bytes, at + 2) << 16; }

std::uint32_t crc32Of(const std::string& bytes) {
    algorithm::Crc32 crc(algorithm::Crc32::kZipInitial);
    crc.update(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    return ~crc.value();
}

}  // namespace

std::optional<std::string_view> findExtraBlock(const std::string& extraField, std::uint16_t tag) {
    const std::string_view field(extraField);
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
