// PeImage: the headers and sections of a Windows executable (PE32 or
// PE32+) in its file's bytes, and the same executable with a new resource
// section.
//
// The resource section is rebuilt rather than patched because icons,
// version texts and settings vary in size.  It stays where it starts;
// the sections behind it, which may only be the base relocations (data
// nothing addresses but their data directory), move behind its new end;
// what follows the last section (a certificate table, say) moves with
// them.
#pragma once

#include "front_end/mksfx/byte_fields.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sfx {

class PeImage {
public:
    static bool isPeImage(std::span<const std::uint8_t> image);

    // Reads the headers of image, which must outlive this object; throws
    // un::exception (module "mksfx") when image is not a PE file with
    // resources.
    explicit PeImage(std::span<const std::uint8_t> image);

    // The resource directory's address (RVA), the start of its section.
    std::uint32_t resourceAddress() const { return resourceAddress_; }
    // The resource section's bytes in the file, from the directory on.
    std::span<const std::uint8_t> resourceSection() const;
    // The length bytes at an address, which must lie in one section's
    // data in the file; throws otherwise.
    std::span<const std::uint8_t> at(std::uint32_t address, std::uint32_t length) const;
    // Whether the image carries a certificate table (Authenticode).
    bool isSigned() const;

    // The whole image with section, laid out for resourceAddress(), as its
    // resource section: sizes, addresses, the data directories, the size of
    // the image and the checksum made to fit.
    std::vector<std::uint8_t> withResourceSection(const std::vector<std::uint8_t>& section) const;

    // The PE checksum of image, whose checksum field counts as zero.
    static std::uint32_t checksum(std::span<const std::uint8_t> image, std::size_t checksumField);

private:
    struct Section {
        std::size_t header;  // file offset of its section header
        std::uint32_t virtualSize;
        std::uint32_t address;
        std::uint32_t rawSize;
        std::uint32_t rawPointer;
    };

    std::uint32_t directoryAddress(std::uint32_t index) const;
    std::uint32_t directorySize(std::uint32_t index) const;
    std::size_t directoryField(std::uint32_t index) const;

    FieldReader image_;
    std::size_t coffHeader_ = 0;      // file offset of the COFF header, behind "PE\0\0"
    std::size_t optionalHeader_ = 0;  // file offset of the optional header
    std::size_t directories_ = 0;     // file offset of the first data directory
    std::uint32_t directoryCount_ = 0;
    std::vector<Section> sections_;    // in the order of the section table
    std::size_t resourceSection_ = 0;  // index in sections_
    std::uint32_t resourceAddress_ = 0;
};

}  // namespace sfx
