// ResourceTree: the resources of a Windows executable as a tree of types,
// names and languages, read from its resource directory and written out
// as a new resource section.
//
// The directory in the file (the resource section's start):
//   a table: 16 bytes (characteristics, time stamp, version: 0 here; the
//     count of named entries at offset 12, of ID entries at 14), then its
//     8-byte entries, named ones first, sorted by name code unit by code
//     unit, then the IDs in ascending order;
//   an entry: an ID, or with the high bit the offset of the name (a 16-bit
//     length, then that many UTF-16 code units); then the offset of a
//     table of the next level with the high bit, or of a data entry;
//   a data entry: 16 bytes, the data's address (RVA), its size, its code
//     page and a reserved 0.
// The loader walks three levels, type, name and language; offsets count
// from the directory's start.
#pragma once

#include "front_end/mksfx/pe_image.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sfx {

// Resource types (IDs of the first level).
inline constexpr std::uint16_t kResourceTypeIcon = 3;
inline constexpr std::uint16_t kResourceTypeDialog = 5;
inline constexpr std::uint16_t kResourceTypeData = 10;
inline constexpr std::uint16_t kResourceTypeGroupIcon = 14;
inline constexpr std::uint16_t kResourceTypeVersion = 16;

class ResourceTree {
public:
    // An entry's key at any level: a name, or an ID.
    struct Key {
        bool named = false;
        std::u16string name;
        std::uint16_t id = 0;

        static Key of(std::uint16_t id) { return {false, {}, id}; }
        // An ASCII name, in upper case as resource compilers store names.
        static Key of(const std::string& name);
        // The order of the directory's entries.
        bool operator<(const Key& other) const;
        bool operator==(const Key& other) const = default;
    };
    struct Data {
        std::vector<std::uint8_t> bytes;
        std::uint32_t codePage = 0;
    };
    using Languages = std::map<Key, Data>;
    using Names = std::map<Key, Languages>;

    // Reads the resource directory of image and every resource's bytes;
    // throws un::exception (module "mksfx") when it is damaged.
    explicit ResourceTree(const PeImage& image);

    // The resource section for these resources, laid out to start at
    // address.
    std::vector<std::uint8_t> write(std::uint32_t address) const;

    // The first language's data of the resource of that type and name (the
    // name compared without regard to case, as the loader does); nullptr
    // when there is none.
    Data* find(std::uint16_t type, const Key& name);
    const Data* find(std::uint16_t type, const Key& name) const;
    // Every resource of a type, by name.
    const Names* names(std::uint16_t type) const;
    // Makes bytes the resource's one language: the one it had, or for a
    // new resource the language of the stub's first resource.
    void set(std::uint16_t type, const Key& name, std::vector<std::uint8_t> bytes);
    void remove(std::uint16_t type, const Key& name);

private:
    // The entry of names whose name matches name without regard to case.
    static Names::iterator lookUp(Names& names, const Key& name);
    std::uint16_t firstLanguage() const;

    std::map<Key, Names> types_;
};

}  // namespace sfx
