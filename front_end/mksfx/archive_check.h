// The builder's check that the stub will be able to extract an archive,
// and the archive's entries as its scan lists them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morva5 {
class Unpacker;
}  // namespace morva5

namespace sfx {

// What an archive holds: its file entries' names as stored (UTF-8, "/"
// between folders) and the count of its folder entries.
struct ArchiveEntries {
    std::vector<std::string> files;
    std::size_t folders = 0;

    std::size_t count() const { return files.size() + folders; }
};

// Registered on an unpacker's events before its scan, collects the
// entries the scan lists.
class ArchiveListing {
public:
    explicit ArchiveListing(morva5::Unpacker& unpacker);
    ArchiveListing(const ArchiveListing&) = delete;
    ArchiveListing& operator=(const ArchiveListing&) = delete;

    const ArchiveEntries& entries() const { return entries_; }

private:
    static bool fileListed(std::uint32_t, void* listing);
    static bool folderListed(std::uint32_t, void* listing);

    morva5::Unpacker& unpacker_;
    ArchiveEntries entries_;
};

// Reads the archive with the engine's Zip reader and lets every entry pass
// the checks that the reader's decode makes before it extracts anything
// (single disk, compression method, version needed); returns its entries.
// Throws the engine's own exception when a check fails, refusedEntry then
// naming the entry and its method when the failure came at one.
ArchiveEntries checkArchive(const std::string& path, std::string& refusedEntry);

}  // namespace sfx
