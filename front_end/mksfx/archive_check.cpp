#include "front_end/mksfx/archive_check.h"

#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "front_end/mksfx/utf8_path.h"

#include <filesystem>
#include <random>

namespace sfx {
namespace {

// Every file entry is skipped: the reader's decode validates the whole
// directory and finds each local header, but writes no file.
bool skipFile(std::uint32_t, void*) { return false; }

// A fresh folder for the folders the dry run creates, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() / ("mksfx-check-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path() const { return utf8Name(path_); }

private:
    std::filesystem::path path_;
};

}  // namespace

ArchiveListing::ArchiveListing(morva5::Unpacker& unpacker) : unpacker_(unpacker) {
    unpacker.events().fileListed.add(fileListed, this);
    unpacker.events().folderListed.add(folderListed, this);
}

bool ArchiveListing::fileListed(std::uint32_t, void* listing) {
    auto* self = static_cast<ArchiveListing*>(listing);
    self->entries_.files.push_back(self->unpacker_.file().entryName);
    return true;
}

bool ArchiveListing::folderListed(std::uint32_t, void* listing) {
    ++static_cast<ArchiveListing*>(listing)->entries_.folders;
    return true;
}

// The check is the stub's own decode, run dry: the same unpacker and Zip
// reader, with the archive starting at the start of the file, make the same
// checks before anything is written (one disk, every entry's method and
// version) and then find every entry's local header; a listener skips every
// file, so nothing is decoded and no password is needed.
ArchiveEntries checkArchive(const std::string& path, std::string& refusedEntry) {
    ScratchFolder scratch;
    morva5::Unpacker unpacker;
    const ArchiveListing listing(unpacker);
    // Nothing is decoded: no worker would have work.
    unpacker.setJobs(1);
    unpacker.events().fileStarting.add(skipFile, nullptr);
    unpacker.setDestination(scratch.path());
    unpacker.open(path);
    try {
        unpacker.decode();
    } catch (...) {
        refusedEntry = unpacker.file().description();
        unpacker.close();
        throw;
    }
    unpacker.close();
    return listing.entries();
}

}  // namespace sfx
