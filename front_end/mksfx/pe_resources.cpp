#include "front_end/mksfx/pe_resources.h"

#include "engine/exceptions.h"

#include <algorithm>
#include <cctype>

namespace sfx {
namespace {

// MS-DOS stub header.
constexpr std::uint16_t kDosSignature = 0x5A4D;  // "MZ"
constexpr std::size_t kDosNewHeaderField = 0x3C;  // e_lfanew: file offset of "PE\0\0"
// "PE\0\0" and the COFF file header behind it.
constexpr std::uint32_t kPeSignature = 0x00004550;
constexpr std::size_t kCoffSectionCount = 6;        // from the signature
constexpr std::size_t kCoffOptionalHeaderSize = 20;
constexpr std::size_t kOptionalHeader = 24;
// Optional header: magic, then the data directories at a place that
// depends on it.
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kPe32DirectoryCount = 92;
constexpr std::size_t kPe32PlusDirectoryCount = 108;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::size_t kDataDirectorySize = 8;
// Section header: 40 bytes.
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSectionVirtualSize = 8;
constexpr std::size_t kSectionAddress = 12;
constexpr std::size_t kSectionRawSize = 16;
constexpr std::size_t kSectionRawPointer = 20;
// Resource directory table (16 bytes) and its 8-byte entries.  An entry's
// first word is an ID, or with the high bit an offset to a counted UTF-16
// name; its second word is a data entry offset, or with the high bit a
// subdirectory offset.  Offsets count from the start of the resource
// directory; a data entry holds the data's address (RVA) and size.
constexpr std::size_t kDirectoryNamedCount = 12;
constexpr std::size_t kDirectoryIdCount = 14;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::uint32_t kEntryHighBit = 0x80000000u;
constexpr std::size_t kDataEntryAddress = 0;
constexpr std::size_t kDataEntrySize = 4;
// The loader follows at most three levels: type, name, language.
constexpr char kHiddenMark = '_';

[[noreturn]] void fail(const std::string& message) { throw un::exception(message, "mksfx"); }

std::uint32_t read16(const std::vector<std::uint8_t>& image, std::size_t at) {
    if (at > image.size() || image.size() - at < 2) fail("the stub is not a valid Windows executable");
    return image[at] | image[at + 1] << 8;
}

std::uint32_t read32(const std::vector<std::uint8_t>& image, std::size_t at) {
    return read16(image, at) | read16(image, at + 2) << 16;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

bool PeResources::isPeImage(const std::vector<std::uint8_t>& image) {
    if (image.size() < kDosNewHeaderField + 4 || (image[0] | image[1] << 8) != kDosSignature) return false;
    const std::size_t pe = read32(image, kDosNewHeaderField);
    return pe < image.size() && image.size() - pe >= 4 && read32(image, pe) == kPeSignature;
}

PeResources::PeResources(std::vector<std::uint8_t>& image) : image_(image) {
    if (!isPeImage(image)) fail("the stub is not a Windows executable");
    const std::size_t pe = read32(image, kDosNewHeaderField);
    sectionCount_ = static_cast<std::uint16_t>(read16(image, pe + kCoffSectionCount));
    const std::size_t optional = pe + kOptionalHeader;
    sectionTable_ = optional + read16(image, pe + kCoffOptionalHeaderSize);
    const std::uint32_t magic = read16(image, optional);
    std::size_t countField;
    if (magic == kPe32Magic)
        countField = kPe32DirectoryCount;
    else if (magic == kPe32PlusMagic)
        countField = kPe32PlusDirectoryCount;
    else
        fail("the stub is not a valid Windows executable");
    if (read32(image, optional + countField) <= kResourceDirectoryIndex) fail("the stub has no resources");
    const std::size_t directory = optional + countField + 4 + kResourceDirectoryIndex * kDataDirectorySize;
    resourceRva_ = read32(image, directory);
    resourceSize_ = read32(image, directory + 4);
    if (resourceRva_ == 0 || resourceSize_ == 0) fail("the stub has no resources");
    resourceOffset_ = fileOffset(resourceRva_, resourceSize_);
}

// The file offset of length bytes at rva, which must lie within the raw
// data of one section.
std::size_t PeResources::fileOffset(std::uint32_t rva, std::uint32_t length) const {
    for (std::uint16_t i = 0; i < sectionCount_; ++i) {
        const std::size_t header = sectionTable_ + i * kSectionHeaderSize;
        const std::uint32_t address = read32(image_, header + kSectionAddress);
        const std::uint32_t rawSize =
            std::min(read32(image_, header + kSectionRawSize), read32(image_, header + kSectionVirtualSize));
        const std::uint32_t rawPointer = read32(image_, header + kSectionRawPointer);
        if (rva >= address && rva - address <= rawSize && rawSize - (rva - address) >= length) {
            const std::size_t offset = std::size_t{rawPointer} + (rva - address);
            if (offset > image_.size() || image_.size() - offset < length) break;
            return offset;
        }
    }
    fail("the stub's resources lie outside its file");
}

std::string PeResources::nameAt(std::uint32_t directoryOffset) const {
    if (directoryOffset >= resourceSize_) fail("the stub's resource directory is damaged");
    const std::size_t at = resourceOffset_ + directoryOffset;
    const std::uint32_t length = read16(image_, at);
    std::string name;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t c = read16(image_, at + 2 + 2 * i);
        name += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return name;
}

std::optional<PeResources::Resource> PeResources::find(std::uint32_t type, const std::string& name) const {
    // One level of the directory: the entry whose ID or name matches, as
    // the word that leads on.
    auto lookUp = [this](std::uint32_t table, std::optional<std::uint32_t> id,
                         const std::string& wanted) -> std::optional<std::pair<std::uint32_t, std::uint32_t>> {
        if (table >= resourceSize_) fail("the stub's resource directory is damaged");
        const std::size_t at = resourceOffset_ + table;
        const std::uint32_t named = read16(image_, at + kDirectoryNamedCount);
        const std::uint32_t ids = read16(image_, at + kDirectoryIdCount);
        for (std::uint32_t i = 0; i < named + ids; ++i) {
            const std::size_t entry = at + kDirectoryHeaderSize + i * kDirectoryEntrySize;
            const std::uint32_t key = read32(image_, entry);
            const std::uint32_t next = read32(image_, entry + 4);
            const bool isNamed = (key & kEntryHighBit) != 0;
            if (id && (isNamed || key != *id)) continue;
            if (!id && !wanted.empty() && (!isNamed || upper(nameAt(key & ~kEntryHighBit)) != upper(wanted)))
                continue;
            return std::make_pair(key, next);
        }
        return std::nullopt;
    };
    auto typeEntry = lookUp(0, type, "");
    if (!typeEntry || !(typeEntry->second & kEntryHighBit)) return std::nullopt;
    auto nameEntry = lookUp(typeEntry->second & ~kEntryHighBit, std::nullopt, name);
    if (!nameEntry || !(nameEntry->second & kEntryHighBit)) return std::nullopt;
    // The first language.
    auto languageEntry = lookUp(nameEntry->second & ~kEntryHighBit, std::nullopt, "");
    if (!languageEntry || (languageEntry->second & kEntryHighBit)) return std::nullopt;
    const std::uint32_t dataEntry = languageEntry->second;
    if (dataEntry >= resourceSize_) fail("the stub's resource directory is damaged");
    const std::uint32_t rva = read32(image_, resourceOffset_ + dataEntry + kDataEntryAddress);
    const std::uint32_t size = read32(image_, resourceOffset_ + dataEntry + kDataEntrySize);
    const std::uint32_t nameString = nameEntry->first & ~kEntryHighBit;
    return Resource{fileOffset(rva, size), size, resourceOffset_ + nameString + 2,
                    read16(image_, resourceOffset_ + nameString)};
}

void PeResources::hide(const Resource& resource) {
    if (resource.nameLength == 0) fail("the stub's resource directory is damaged");
    const std::size_t last = resource.nameOffset + 2 * (resource.nameLength - 1);
    image_[last] = static_cast<std::uint8_t>(kHiddenMark);
    image_[last + 1] = 0;
}

}  // namespace sfx
