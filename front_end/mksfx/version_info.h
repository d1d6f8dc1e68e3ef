// VersionInfo: an executable's RT_VERSION resource, the version and the
// texts Explorer shows (product, company, description), read and rebuilt.
//
// The resource is a tree of nodes, each:
//   offset 0   2 bytes   the node's length, its children included
//   offset 2   2 bytes   the value's length: bytes for a binary value,
//                        UTF-16 code units (with the ending NUL) for text
//   offset 4   2 bytes   type: 0 binary, 1 text
//   offset 6   the key, UTF-16 ending in NUL; zeros to a multiple of 4
//              then the value; zeros to a multiple of 4
//   then the children, each starting at a multiple of 4
// (multiples counted from the resource's start).  The root, key
// "VS_VERSION_INFO", has the fixed information as its value (the version
// numbers are at offsets 8 to 23) and the children "StringFileInfo",
// whose children are string tables ("040904b0": language and code page)
// of key and text pairs, and "VarFileInfo".
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sfx {

// The texts mksfx sets.
inline constexpr char kProductName[] = "ProductName";
inline constexpr char kCompanyName[] = "CompanyName";
inline constexpr char kFileDescription[] = "FileDescription";
inline constexpr char kFileVersion[] = "FileVersion";
inline constexpr char kProductVersion[] = "ProductVersion";

// A version A.B.C.D, each part 0 to 65535.
using VersionNumber = std::array<std::uint16_t, 4>;

// The version of text "A.B.C.D" (decimal parts); nothing for anything else.
std::optional<VersionNumber> parseVersionNumber(const std::string& text);
std::string versionText(const VersionNumber& version);

class VersionInfo {
public:
    // Reads a version resource; throws un::exception (module "mksfx") when
    // it is damaged.
    explicit VersionInfo(std::span<const std::uint8_t> resource);

    std::vector<std::uint8_t> bytes() const;

    // The file and product version numbers of the fixed information.
    VersionNumber fileVersion() const;
    VersionNumber productVersion() const;
    void setVersionNumbers(const VersionNumber& version);

    // The texts of the first string table, by key, in UTF-8.
    std::map<std::string, std::string> texts() const;
    // Sets a text (UTF-8) in every string table, adding it where missing.
    void setText(const std::string& key, const std::string& text);

private:
    struct Node {
        std::u16string key;
        std::uint16_t type = 0;
        std::vector<std::uint8_t> value;  // as stored; text in UTF-16 with its NUL
        std::vector<Node> children;
    };

    static Node read(std::span<const std::uint8_t> resource, std::size_t at, std::size_t end);
    static void write(const Node& node, std::vector<std::uint8_t>& bytes);
    Node* stringFileInfo();
    const Node* stringFileInfo() const;

    Node root_;
};

}  // namespace sfx
