/*
 * Parses a Windows version resource into a tree of nodes, lets the version and its texts be
 * changed there, and writes the tree out again. read() and write() recurse over the same layout of
 * header, key, value and children, and write() works out the lengths anew, so the setters need not
 * care about sizes. The version exists both as binary numbers in the root's value and as strings
 * in the tables below StringFileInfo; setVersionNumbers() changes the former, setText() the
 * latter, and neither updates the other.
 */
#include "front_end/mksfx/version_info.h"

#include "front_end/mksfx/byte_fields.h"
#include "front_end/mksfx/utf16_text.h"

#include <algorithm>

namespace sfx {
namespace {

constexpr std::size_t kNodeLength = 0;
constexpr std::size_t kNodeValueLength = 2;
constexpr std::size_t kNodeType = 4;
constexpr std::size_t kNodeKey = 6;
constexpr std::size_t kNodeAlignment = 4;
constexpr std::uint16_t kTextValue = 1;  // else 0, binary
// VS_FIXEDFILEINFO: its signature, then the file version (most
// significant half A.B, then C.D) and the product version.
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::size_t kFixedFileVersion = 8;
constexpr std::size_t kFixedProductVersion = 16;
constexpr std::size_t kFixedVersionsEnd = 24;
constexpr char16_t kStringFileInfo[] = u"StringFileInfo";

constexpr char kDamaged[] = "the stub's version resource is damaged";

// Rounds up to a multiple of four: 5 to 8 all give 8.
std::size_t aligned(std::size_t at) { return (at + kNodeAlignment - 1) / kNodeAlignment * kNodeAlignment; }

std::vector<std::uint8_t> textValue(const std::string& text) {
    std::vector<std::uint8_t> value;
    // The terminating zero is part of the stored value and counts in its length; textOf() strips
    // it again.
    for (char16_t unit : utf16Text(text) + u'\0') append16(value, unit);
    return value;
}

std::string textOf(const std::vector<std::uint8_t>& value) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) text += static_cast<char16_t>(value[i] | value[i + 1] << 8);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return utf8Text(text);
}

VersionNumber versionAt(const std::vector<std::uint8_t>& fixed, std::size_t at) {
    const FieldReader fields(fixed, kDamaged);
    const std::uint32_t high = fields.u32(at), low = fields.u32(at + 4);
    return {static_cast<std::uint16_t>(high >> 16), static_cast<std::uint16_t>(high),
            static_cast<std::uint16_t>(low >> 16), static_cast<std::uint16_t>(low)};
}

void putVersion(std::vector<std::uint8_t>& fixed, std::size_t at, const VersionNumber& version) {
    put32(fixed, at, std::uint32_t{version[0]} << 16 | version[1]);
    put32(fixed, at + 4, std::uint32_t{version[2]} << 16 | version[3]);
}

}  // namespace

std::optional<VersionNumber> parseVersionNumber(const std::string& text) {
    VersionNumber version{};
    std::size_t part = 0, digits = 0;
    std::uint32_t value = 0;
    // Runs one past the last character, so that the end of the text closes the last part as a dot
    // closes the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (digits == 0 || part == version.size()) return std::nullopt;
            version[part++] = static_cast<std::uint16_t>(value);
            value = 0, digits = 0;
        } else if (text[i] >= '0' && text[i] <= '9' && digits < 5) {
            value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
            // At most five digits get this far, so value stays below 100000 and cannot overflow;
            // 65535 passes, 65536 does not.
            if (value > 0xFFFF) return std::nullopt;
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    // Catches too few parts, as in "1.2.3"; one part too many has already been refused in the
    // loop.
    if (part != version.size()) return std::nullopt;
    return version;
}

std::string versionText(const VersionNumber& version) {
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "." +
           std::to_string(version[3]);
}

VersionInfo::VersionInfo(std::span<const std::uint8_t> resource) : root_(read(resource, 0, resource.size())) {
    // Once this has passed, the version fields at offsets 8 to 23 can be read and written without
    // testing the size again.
    if (root_.value.size() < kFixedVersionsEnd || FieldReader(root_.value, kDamaged).u32(0) != kFixedSignature)
        fail(kDamaged);
}

// Format notes: a text value's length counts UTF-16 code units, but some
// writers give bytes; the value never reaches past its node either way.
VersionInfo::Node VersionInfo::read(std::span<const std::uint8_t> resource, std::size_t at, std::size_t end) {
    const FieldReader fields(resource.subspan(0, end), kDamaged);
    const std::size_t nodeEnd = at + fields.u16(at + kNodeLength);
    // A node must cover at least its six header bytes and stay within its parent. The minimum also
    // makes the loop over the children advance, where a length of 0 would stand still.
    if (nodeEnd > end || nodeEnd < at + kNodeKey) fail(kDamaged);
    Node node;
    node.type = fields.u16(at + kNodeType);
    std::size_t position = at + kNodeKey;
    for (char16_t unit; (unit = static_cast<char16_t>(fields.u16(position))) != u'\0'; position += 2) node.key += unit;
    // Skips the terminating zero and the padding. Alignment counts from the start of the resource,
    // which is why children are read from the whole resource by offset and not from a piece cut
    // out for them.
    position = aligned(position + 2);
    const std::size_t valueLength = fields.u16(at + kNodeValueLength) * (node.type == kTextValue ? 2u : 1u);
    const std::size_t valueEnd = std::min(position + valueLength, nodeEnd);
    // In a node without a value the aligned position can lie past the node's end, hence the
    // comparison.
    if (position < valueEnd) node.value.assign(resource.begin() + position, resource.begin() + valueEnd);
    for (position = aligned(valueEnd); position < nodeEnd; position = aligned(position)) {
        node.children.push_back(read(resource, position, nodeEnd));
        position += fields.u16(position + kNodeLength);
    }
    return node;
}

void VersionInfo::write(const Node& node, std::vector<std::uint8_t>& bytes) {
    const std::size_t start = bytes.size();
    // Holds the place of the length, which is known only after the children are written and is
    // filled in last.
    append16(bytes, 0);
    append16(bytes, static_cast<std::uint32_t>(node.type == kTextValue ? node.value.size() / 2 : node.value.size()));
    append16(bytes, node.type);
    for (char16_t unit : node.key + u'\0') append16(bytes, unit);
    alignWithZeros(bytes, kNodeAlignment);
    bytes.insert(bytes.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children) {
        // Padding goes in front of a child, so it counts in the parent's length but not in that of
        // the child before it.
        alignWithZeros(bytes, kNodeAlignment);
        write(child, bytes);
    }
    put16(bytes, start + kNodeLength, static_cast<std::uint32_t>(bytes.size() - start));
}

std::vector<std::uint8_t> VersionInfo::bytes() const {
    std::vector<std::uint8_t> bytes;
    write(root_, bytes);
    return bytes;
}

VersionNumber VersionInfo::fileVersion() const { return versionAt(root_.value, kFixedFileVersion); }
VersionNumber VersionInfo::productVersion() const { return versionAt(root_.value, kFixedProductVersion); }

void VersionInfo::setVersionNumbers(const VersionNumber& version) {
    putVersion(root_.value, kFixedFileVersion, version);
    putVersion(root_.value, kFixedProductVersion, version);
}

VersionInfo::Node* VersionInfo::stringFileInfo() {
    const auto found = std::find_if(root_.children.begin(), root_.children.end(),
                                    [](const Node& child) { return child.key == kStringFileInfo; });
    // A StringFileInfo without a table counts as absent, which lets texts() call front()
    // unchecked.
    return found == root_.children.end() || found->children.empty() ? nullptr : &*found;
}

const VersionInfo::Node* VersionInfo::stringFileInfo() const {
    return const_cast<VersionInfo*>(this)->stringFileInfo();
}

std::map<std::string, std::string> VersionInfo::texts() const {
    std::map<std::string, std::string> texts;
    // Reads the first table only, whereas setText() writes to every table.
    if (const Node* info = stringFileInfo())
        for (const Node& string : info->children.front().children) texts[utf8Text(string.key)] = textOf(string.value);
    return texts;
}

void VersionInfo::setText(const std::string& key, const std::string& text) {
    Node* info = stringFileInfo();
    if (!info) fail("the stub's version resource has no string table");
    const std::u16string wideKey = utf16Text(key);
    for (Node& table : info->children) {
        auto string = std::find_if(table.children.begin(), table.children.end(),
                                   [&](const Node& child) { return child.key == wideKey; });
        // insert() can move the children in memory, so the iterator it returns has to replace the
        // old one.
        if (string == table.children.end())
            string = table.children.insert(table.children.end(), Node{wideKey, kTextValue, {}, {}});
        string->value = textValue(text);
    }
}

}  // namespace sfx
