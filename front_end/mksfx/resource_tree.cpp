/*
 * Turns a resource section into nested maps that own the bytes, lets callers look up, replace and
 * remove entries there, and lays the maps out as a new section. The maps' key order is the
 * directory's own order, so write() emits entries simply by iterating. Writing takes two passes:
 * the first adds up the room for tables, data entries and names, the second fills those regions
 * through DirectoryWriter, which appends the data last, when its addresses can be worked out.
 */
#include "front_end/mksfx/resource_tree.h"

#include <algorithm>

namespace sfx {
namespace {

constexpr std::size_t kTableNamedCount = 12;
constexpr std::size_t kTableIdCount = 14;
constexpr std::size_t kTableHeaderSize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::size_t kDataEntryAddress = 0;
constexpr std::size_t kDataEntrySize = 4;
constexpr std::size_t kDataEntryCodePage = 8;
constexpr std::size_t kDataEntryLength = 16;
// Each resource's bytes start at a multiple of this.
constexpr std::size_t kDataAlignment = 8;
// More resources than any executable has: a directory whose entries lead
// to the same tables over and over is damaged, not large.
constexpr std::size_t kMostResources = 16384;

constexpr char kDamaged[] = "the stub's resource directory is damaged";

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool sameName(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return upper(x) == upper(y); });
}

// One table of the directory: its entries as keys and the words they lead on.
struct TableEntry {
    ResourceTree::Key key;
    std::uint32_t next;
};

// With 1 named and 2 ID entries in a table at offset 0, count is 3 and the entries lie at 16, 24
// and 32. An entry's second word is passed on undecoded, since its meaning depends on the level;
// subtable() or the constructor checks it.
std::vector<TableEntry> readTable(const FieldReader& directory, std::uint32_t offset) {
    const std::size_t count = directory.u16(offset + kTableNamedCount) + directory.u16(offset + kTableIdCount);
    std::vector<TableEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = offset + kTableHeaderSize + i * kEntrySize;
        const std::uint32_t word = directory.u32(entry);
        ResourceTree::Key key;
        if (word & kHighBit) {
            const std::size_t name = word & ~kHighBit;
            key.named = true;
            for (std::size_t k = 0; k < directory.u16(name); ++k)
                key.name += static_cast<char16_t>(directory.u16(name + 2 + 2 * k));
        } else {
            // Without this check the cast would turn 0x10005 into ID 5 and let it replace a real
            // entry 5.
            if (word > 0xFFFF) directory.fail();
            key.id = static_cast<std::uint16_t>(word);
        }
        entries.push_back({std::move(key), directory.u32(entry + 4)});
    }
    return entries;
}

// The offset of a table of the next level that the word leads to.
std::uint32_t subtable(const FieldReader& directory, std::uint32_t word) {
    // A clear high bit means a data entry, which is accepted only at the third level.
    if (!(word & kHighBit)) directory.fail();
    return word & ~kHighBit;
}

// The directory being written: tables, data entries and names in that
// order, then the data.
class DirectoryWriter {
public:
    // tables and names are sizes in bytes, leaves is a count. For a single resource with IDs at
    // all three levels, three tables of 24 bytes make tables 72, so its data entry goes to 72 and
    // names_ starts at 88. Fields that are not written, such as the time stamp, keep the 0 given
    // here.
    DirectoryWriter(std::size_t tables, std::size_t leaves, std::size_t names)
        : dataEntries_(tables), names_(tables + leaves * kDataEntryLength), bytes_(names_ + names, 0) {}

    // Writes a table header for count entries at offset; the entries go to
    // entry().
    void table(std::size_t offset, std::size_t named, std::size_t ids) {
        put16(bytes_, offset + kTableNamedCount, static_cast<std::uint32_t>(named));
        put16(bytes_, offset + kTableIdCount, static_cast<std::uint32_t>(ids));
    }
    void entry(std::size_t at, const ResourceTree::Key& key, std::uint32_t next) {
        put32(bytes_, at, key.named ? kHighBit | name(key.name) : key.id);
        put32(bytes_, at + 4, next);
    }
    // A data entry for data placed later; returns its offset.
    std::uint32_t dataEntry(const ResourceTree::Data& data) {
        const std::size_t at = dataEntries_;
        dataEntries_ += kDataEntryLength;
        put32(bytes_, at + kDataEntrySize, static_cast<std::uint32_t>(data.bytes.size()));
        put32(bytes_, at + kDataEntryCodePage, data.codePage);
        // Only a pointer is kept: the Data must stay in place until finish() copies its bytes.
        pending_.push_back({at, &data});
        return static_cast<std::uint32_t>(at);
    }
    // The data behind the directory, each piece aligned, its address in its
    // data entry.
    std::vector<std::uint8_t> finish(std::uint32_t address) {
        // The buffer's size after the padding is the piece's offset from the section's start;
        // adding address makes it an RVA. Behind an 88-byte directory, a 5-byte piece starts at 88
        // and the next at 96. The buffer is moved out at the end, so finish() is a writer's last
        // call.
        for (const auto& [entry, data] : pending_) {
            alignWithZeros(bytes_, kDataAlignment);
            put32(bytes_, entry + kDataEntryAddress, address + static_cast<std::uint32_t>(bytes_.size()));
            bytes_.insert(bytes_.end(), data->bytes.begin(), data->bytes.end());
        }
        return std::move(bytes_);
    }

private:
    std::uint32_t name(const std::u16string& text) {
        const std::size_t at = names_;
        put16(bytes_, at, static_cast<std::uint32_t>(text.size()));
        for (std::size_t i = 0; i < text.size(); ++i) put16(bytes_, at + 2 + 2 * i, text[i]);
        names_ += 2 + 2 * text.size();
        return static_cast<std::uint32_t>(at);
    }

    std::size_t dataEntries_;  // where the next data entry goes
    std::size_t names_;        // where the next name goes
    std::vector<std::uint8_t> bytes_;
    std::vector<std::pair<std::size_t, const ResourceTree::Data*>> pending_;
};

std::size_t tableSize(std::size_t entries) { return kTableHeaderSize + entries * kEntrySize; }

template <typename Map>
std::size_t namedCount(const Map& map) {
    return static_cast<std::size_t>(std::count_if(map.begin(), map.end(), [](const auto& e) { return e.first.named; }));
}

// Must count exactly what DirectoryWriter::name() writes, or names would run past their region:
// "ICON" takes 2 + 8 = 10 bytes.
template <typename Map>
std::size_t nameBytes(const Map& map) {
    std::size_t bytes = 0;
    for (const auto& entry : map)
        if (entry.first.named) bytes += 2 + 2 * entry.first.name.size();
    return bytes;
}

}  // namespace

ResourceTree::Key ResourceTree::Key::of(const std::string& name) {
    Key key{true, {}, 0};
    // The cast keeps a byte such as 0xE9 at 0x00E9 where char is signed; otherwise it would become
    // 0xFFE9.
    for (char c : name) key.name += upper(static_cast<unsigned char>(c));
    return key;
}

bool ResourceTree::Key::operator<(const Key& other) const {
    if (named != other.named) return named;
    return named ? name < other.name : id < other.id;
}

ResourceTree::ResourceTree(const PeImage& image) {
    const FieldReader directory(image.resourceSection(), kDamaged);
    std::size_t resources = 0;
    for (const TableEntry& type : readTable(directory, 0)) {
        // operator[] merges repeated keys: a type listed twice ends up as one, and of two equal
        // languages under one name the last one read stays.
        Names& names = types_[type.key];
        for (const TableEntry& name : readTable(directory, subtable(directory, type.next))) {
            Languages& languages = names[name.key];
            for (const TableEntry& language : readTable(directory, subtable(directory, name.next))) {
                // A high bit here would mean a fourth level. The count runs over the whole tree,
                // not per table.
                if ((language.next & kHighBit) || ++resources > kMostResources) directory.fail();
                const std::uint32_t address = directory.u32(language.next + kDataEntryAddress);
                const std::uint32_t size = directory.u32(language.next + kDataEntrySize);
                const std::span<const std::uint8_t> bytes = image.at(address, size);
                languages[language.key] = {{bytes.begin(), bytes.end()},
                                           directory.u32(language.next + kDataEntryCodePage)};
            }
        }
    }
}

// Format notes: the tables go level by level (the types, every type's
// names, every name's languages), so that each table's offset is known
// before its parent's entries are written.
std::vector<std::uint8_t> ResourceTree::write(std::uint32_t address) const {
    std::size_t tables = tableSize(types_.size()), leaves = 0, names = nameBytes(types_);
    for (const auto& [type, byName] : types_) {
        tables += tableSize(byName.size());
        names += nameBytes(byName);
        for (const auto& [name, languages] : byName) {
            tables += tableSize(languages.size());
            leaves += languages.size();
            names += nameBytes(languages);
        }
    }
    DirectoryWriter writer(tables, leaves, names);
    // Running offsets of the next name table and the next language table. With two types holding 1
    // and 3 names, the type table takes 32 bytes and the name tables 24 and 40, so the language
    // tables begin at 96. Both must advance by the same tableSize() sums as the first pass, or
    // tables would overlap the data entries.
    std::size_t nameTables = tableSize(types_.size());
    std::size_t languageTables = nameTables;
    for (const auto& entry : types_) languageTables += tableSize(entry.second.size());

    writer.table(0, namedCount(types_), types_.size() - namedCount(types_));
    std::size_t typeEntry = kTableHeaderSize;
    for (const auto& [type, byName] : types_) {
        writer.entry(typeEntry, type, kHighBit | static_cast<std::uint32_t>(nameTables));
        typeEntry += kEntrySize;
        writer.table(nameTables, namedCount(byName), byName.size() - namedCount(byName));
        std::size_t nameEntry = nameTables + kTableHeaderSize;
        nameTables += tableSize(byName.size());
        for (const auto& [name, languages] : byName) {
            writer.entry(nameEntry, name, kHighBit | static_cast<std::uint32_t>(languageTables));
            nameEntry += kEntrySize;
            writer.table(languageTables, namedCount(languages), languages.size() - namedCount(languages));
            std::size_t languageEntry = languageTables + kTableHeaderSize;
            languageTables += tableSize(languages.size());
            for (const auto& [language, data] : languages) {
                writer.entry(languageEntry, language, writer.dataEntry(data));
                languageEntry += kEntrySize;
            }
        }
    }
    return writer.finish(address);
}

// A linear search, because the map orders names with regard to case: a map lookup for "ICON" would
// miss a stored "Icon".
ResourceTree::Names::iterator ResourceTree::lookUp(Names& names, const Key& name) {
    return std::find_if(names.begin(), names.end(), [&](const auto& entry) {
        return entry.first.named == name.named &&
               (name.named ? sameName(entry.first.name, name.name) : entry.first.id == name.id);
    });
}

// The pointer leads into the tree and lasts until set() or remove() touches that resource. Types
// are looked up by ID only, so a resource under a named type is not found.
ResourceTree::Data* ResourceTree::find(std::uint16_t type, const Key& name) {
    const auto byType = types_.find(Key::of(type));
    if (byType == types_.end()) return nullptr;
    const auto byName = lookUp(byType->second, name);
    if (byName == byType->second.end() || byName->second.empty()) return nullptr;
    return &byName->second.begin()->second;
}

const ResourceTree::Data* ResourceTree::find(std::uint16_t type, const Key& name) const {
    return const_cast<ResourceTree*>(this)->find(type, name);
}

const ResourceTree::Names* ResourceTree::names(std::uint16_t type) const {
    const auto byType = types_.find(Key::of(type));
    return byType == types_.end() ? nullptr : &byType->second;
}

// First in key order, which puts named types before IDs; 0 when the tree holds no resource.
std::uint16_t ResourceTree::firstLanguage() const {
    for (const auto& [type, byName] : types_)
        for (const auto& [name, languages] : byName)
            if (!languages.empty()) return languages.begin()->first.id;
    return 0;
}

void ResourceTree::set(std::uint16_t type, const Key& name, std::vector<std::uint8_t> bytes) {
    Names& byName = types_[Key::of(type)];
    auto entry = lookUp(byName, name);
    // Chosen before the languages are replaced below. A resource held in 1031 and 1033 keeps just
    // 1031, the lower key. For a new resource the type may have been created a moment ago; it is
    // still empty, so firstLanguage() passes over it.
    const Key language =
        entry != byName.end() && !entry->second.empty() ? entry->second.begin()->first : Key::of(firstLanguage());
    if (entry == byName.end()) entry = byName.emplace(name, Languages{}).first;
    entry->second = {{language, Data{std::move(bytes), 0}}};
}

void ResourceTree::remove(std::uint16_t type, const Key& name) {
    const auto byType = types_.find(Key::of(type));
    if (byType == types_.end()) return;
    const auto entry = lookUp(byType->second, name);
    if (entry != byType->second.end()) byType->second.erase(entry);
    // A type without names would still get an entry and an empty table from write().
    if (byType->second.empty()) types_.erase(byType);
}

}  // namespace sfx
