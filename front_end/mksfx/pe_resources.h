// PeResources: the named resources of a Windows executable, found and
// patched in place in the file's bytes (never rebuilt).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sfx {

// Resource types (IDs of the resource directory's first level).
inline constexpr std::uint32_t kResourceTypeDialog = 5;
inline constexpr std::uint32_t kResourceTypeData = 10;

class PeResources {
public:
    // Where one named resource lies in the file.
    struct Resource {
        std::size_t dataOffset;  // file offset of its bytes
        std::uint32_t size;      // their count
        std::size_t nameOffset;  // file offset of its name's UTF-16 characters
        std::size_t nameLength;  // characters of the name
    };

    // Reads the headers and the resource directory of image; throws
    // un::exception (module "mksfx") when image is not a PE file with
    // resources.
    explicit PeResources(std::vector<std::uint8_t>& image);

    static bool isPeImage(const std::vector<std::uint8_t>& image);

    // The first language of the resource of that type and name (compared
    // without regard to case, as the loader does), if present.
    std::optional<Resource> find(std::uint32_t type, const std::string& name) const;

    // Makes the resource invisible to FindResource by changing the last
    // character of its name to '_'.  Named entries are kept sorted and the
    // loader searches them in order; names that differ before their last
    // character keep their order.
    void hide(const Resource& resource);

private:
    std::size_t fileOffset(std::uint32_t rva, std::uint32_t length) const;
    std::string nameAt(std::uint32_t directoryOffset) const;

    std::vector<std::uint8_t>& image_;  // the file's bytes; borrowed
    std::size_t sectionTable_ = 0;      // file offset of the first section header
    std::uint16_t sectionCount_ = 0;
    std::uint32_t resourceRva_ = 0;     // the resource directory's address and size
    std::uint32_t resourceSize_ = 0;
    std::size_t resourceOffset_ = 0;    // its file offset
};

}  // namespace sfx
