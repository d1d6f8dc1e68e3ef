#include "front_end/mksfx/pe_image.h"

#include <algorithm>

namespace sfx {
namespace {

// MS-DOS stub header.
constexpr std::uint16_t kDosSignature = 0x5A4D;   // "MZ"
constexpr std::size_t kDosNewHeaderField = 0x3C;  // e_lfanew: file offset of "PE\0\0"
// "PE\0\0" and the COFF file header behind it (offsets from the header).
constexpr std::uint32_t kPeSignature = 0x00004550;
constexpr std::size_t kPeSignatureSize = 4;
constexpr std::size_t kCoffSectionCount = 2;
constexpr std::size_t kCoffSymbolTable = 8;  // file offset of COFF symbols, 0 when stripped
constexpr std::size_t kCoffOptionalHeaderSize = 16;
constexpr std::size_t kCoffHeaderSize = 20;
// Optional header (offsets from its start): the fields at a place that
// depends on the magic are the data directories and their count.
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kInitializedDataSize = 8;
constexpr std::size_t kSectionAlignment = 32;
constexpr std::size_t kFileAlignment = 36;
constexpr std::size_t kImageSize = 56;
constexpr std::size_t kChecksum = 64;
constexpr std::size_t kPe32DirectoryCount = 92;
constexpr std::size_t kPe32PlusDirectoryCount = 108;
constexpr std::size_t kDataDirectorySize = 8;  // address (a file offset for the certificates), size
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kCertificateDirectory = 4;
constexpr std::uint32_t kRelocationDirectory = 5;
// Section header: 40 bytes.
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSectionVirtualSize = 8;
constexpr std::size_t kSectionAddress = 12;
constexpr std::size_t kSectionRawSize = 16;
constexpr std::size_t kSectionRawPointer = 20;

constexpr char kNotValid[] = "the stub is not a valid Windows executable";

}  // namespace

bool PeImage::isPeImage(std::span<const std::uint8_t> image) {
    const FieldReader fields(image, kNotValid);
    if (image.size() < kDosNewHeaderField + 4 || fields.u16(0) != kDosSignature) return false;
    const std::size_t pe = fields.u32(kDosNewHeaderField);
    return pe < image.size() && image.size() - pe >= kPeSignatureSize && fields.u32(pe) == kPeSignature;
}

PeImage::PeImage(std::span<const std::uint8_t> image) : image_(image, kNotValid) {
    if (!isPeImage(image)) fail("the stub is not a Windows executable");
    coffHeader_ = image_.u32(kDosNewHeaderField) + kPeSignatureSize;
    optionalHeader_ = coffHeader_ + kCoffHeaderSize;
    const std::uint32_t magic = image_.u16(optionalHeader_);
    std::size_t countField;
    if (magic == kPe32Magic)
        countField = kPe32DirectoryCount;
    else if (magic == kPe32PlusMagic)
        countField = kPe32PlusDirectoryCount;
    else
        image_.fail();
    directoryCount_ = image_.u32(optionalHeader_ + countField);
    directories_ = optionalHeader_ + countField + 4;
    const std::size_t sectionTable = optionalHeader_ + image_.u16(coffHeader_ + kCoffOptionalHeaderSize);
    for (std::uint32_t i = 0; i < image_.u16(coffHeader_ + kCoffSectionCount); ++i) {
        const std::size_t header = sectionTable + i * kSectionHeaderSize;
        sections_.push_back({header, image_.u32(header + kSectionVirtualSize), image_.u32(header + kSectionAddress),
                             image_.u32(header + kSectionRawSize), image_.u32(header + kSectionRawPointer)});
        image_.span(sections_.back().rawPointer, sections_.back().rawSize);
    }
    resourceAddress_ = directoryAddress(kResourceDirectory);
    if (resourceAddress_ == 0 || directorySize(kResourceDirectory) == 0) fail("the stub has no resources");
    const auto found = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const Section& s) { return s.address == resourceAddress_; });
    if (found == sections_.end()) fail("the stub's resources do not start a section of their own");
    resourceSection_ = static_cast<std::size_t>(found - sections_.begin());
}

std::size_t PeImage::directoryField(std::uint32_t index) const { return directories_ + index * kDataDirectorySize; }

std::uint32_t PeImage::directoryAddress(std::uint32_t index) const {
    return index < directoryCount_ ? image_.u32(directoryField(index)) : 0;
}

std::uint32_t PeImage::directorySize(std::uint32_t index) const {
    return index < directoryCount_ ? image_.u32(directoryField(index) + 4) : 0;
}

std::span<const std::uint8_t> PeImage::resourceSection() const {
    const Section& section = sections_[resourceSection_];
    return image_.span(section.rawPointer, std::min(section.rawSize, section.virtualSize));
}

std::span<const std::uint8_t> PeImage::at(std::uint32_t address, std::uint32_t length) const {
    for (const Section& section : sections_) {
        const std::uint32_t inFile = std::min(section.rawSize, section.virtualSize);
        if (address >= section.address && address - section.address <= inFile &&
            inFile - (address - section.address) >= length)
            return image_.span(std::size_t{section.rawPointer} + (address - section.address), length);
    }
    fail("the stub's resources lie outside its file");
}

bool PeImage::isSigned() const { return directorySize(kCertificateDirectory) != 0; }

// Format notes: sections follow each other in the order of their
// addresses, each at the next multiple of the section alignment behind
// the one before, and their data in the file in the same order, each a
// multiple of the file alignment long.  Only the base relocations may
// follow the resources: they hold addresses of other sections but nothing
// holds theirs except their data directory, so they move freely.  The
// file alignment (a multiple of 512) keeps everything behind the
// sections at the same place modulo 512.
std::vector<std::uint8_t> PeImage::withResourceSection(const std::vector<std::uint8_t>& section) const {
    const std::uint32_t sectionAlignment = image_.u32(optionalHeader_ + kSectionAlignment);
    const std::uint32_t fileAlignment = image_.u32(optionalHeader_ + kFileAlignment);
    if (sectionAlignment == 0 || fileAlignment == 0) image_.fail();
    const Section& resources = sections_[resourceSection_];
    std::uint32_t fileEnd = 0;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        fileEnd = std::max(fileEnd, s.rawPointer + s.rawSize);
        const bool behind = i > resourceSection_;
        if (behind && (s.address != directoryAddress(kRelocationDirectory) || s.address < resources.address ||
                       (s.rawSize != 0 && s.rawPointer < resources.rawPointer + resources.rawSize)))
            fail("the stub has sections behind its resources that cannot move");
        if (i < resourceSection_ && s.rawSize != 0 && s.rawPointer + s.rawSize > resources.rawPointer)
            fail("the stub's sections are not in the order of their addresses");
    }
    for (std::uint32_t d = 0; d < directoryCount_; ++d) {
        const std::uint32_t address = directoryAddress(d);
        if (d != kResourceDirectory && d != kCertificateDirectory && address >= resources.address &&
            address - resources.address < resources.virtualSize)
            fail("the stub keeps other data in its resource section");
    }

    const std::span<const std::uint8_t> old = image_.span(0, image_.size());
    std::vector<std::uint8_t> image(old.begin(), old.begin() + resources.rawPointer);
    image.insert(image.end(), section.begin(), section.end());
    alignWithZeros(image, fileAlignment);
    const std::uint32_t rawSize = static_cast<std::uint32_t>(image.size() - resources.rawPointer);
    put32(image, resources.header + kSectionVirtualSize, static_cast<std::uint32_t>(section.size()));
    put32(image, resources.header + kSectionRawSize, rawSize);
    std::uint32_t nextAddress =
        alignUp(resources.address + static_cast<std::uint32_t>(section.size()), sectionAlignment);

    for (std::size_t i = resourceSection_ + 1; i < sections_.size(); ++i) {
        const Section& moved = sections_[i];
        const std::span<const std::uint8_t> data = image_.span(moved.rawPointer, moved.rawSize);
        put32(image, moved.header + kSectionAddress, nextAddress);
        put32(image, moved.header + kSectionRawPointer, moved.rawSize ? static_cast<std::uint32_t>(image.size()) : 0);
        image.insert(image.end(), data.begin(), data.end());
        for (std::uint32_t d = 0; d < directoryCount_; ++d) {
            const std::uint32_t address = directoryAddress(d);
            if (d != kCertificateDirectory && address >= moved.address && address - moved.address < moved.virtualSize)
                put32(image, directoryField(d), address - moved.address + nextAddress);
        }
        nextAddress = alignUp(nextAddress + moved.virtualSize, sectionAlignment);
    }

    // What follows the sections keeps its place relative to their end; the
    // file offsets that point into it move with it.
    const std::uint32_t shift = static_cast<std::uint32_t>(image.size()) - fileEnd;
    image.insert(image.end(), old.begin() + fileEnd, old.end());
    auto moveOffset = [&](std::size_t field) {
        const std::uint32_t offset = image_.u32(field);
        if (offset >= fileEnd) put32(image, field, offset + shift);
    };
    if (kCertificateDirectory < directoryCount_) moveOffset(directoryField(kCertificateDirectory));
    moveOffset(coffHeader_ + kCoffSymbolTable);

    put32(image, directoryField(kResourceDirectory), resources.address);
    put32(image, directoryField(kResourceDirectory) + 4, static_cast<std::uint32_t>(section.size()));
    put32(image, optionalHeader_ + kImageSize, nextAddress);
    put32(image, optionalHeader_ + kInitializedDataSize,
          image_.u32(optionalHeader_ + kInitializedDataSize) - resources.rawSize + rawSize);
    put32(image, optionalHeader_ + kChecksum, checksum(image, optionalHeader_ + kChecksum));
    return image;
}

// Format notes: the sum of the file's 16-bit little-endian words (an odd
// last byte a word of its own), folded into 16 bits after each addition,
// plus the file's length.
std::uint32_t PeImage::checksum(std::span<const std::uint8_t> image, std::size_t checksumField) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < image.size(); at += 2) {
        if (at >= checksumField && at < checksumField + 4) continue;
        sum += image[at] | (at + 1 < image.size() ? image[at + 1] << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + static_cast<std::uint32_t>(image.size());
}

}  // namespace sfx
