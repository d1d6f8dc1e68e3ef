#include "engine/format_reader.h"

#include <vector>

#include "engine/exceptions.h"
#include "engine/safe_component.h"
#include "engine/unpacker.h"
#include "file_system/file.h"
#include "file_system/file_time.h"
#include "file_system/path.h"
#include "file_system/platform.h"
#include "file_system/utf8.h"

namespace morva5 {

// No outside library is loaded for the reader: loading one by bare name
// from the default search order would run whatever library of that name
// lies beside the executable, and nothing here would use it.
FormatReader::FormatReader(Unpacker& unpacker, std::uint32_t startOffset)
    : unpacker_(&unpacker) {
    unpacker.archive().startOffset = startOffset;
    unpacker.setNextArchiveOffset(startOffset + 1);
}

FormatReader::~FormatReader() = default;

void FormatReader::scan(stream::RandomInput&, io::random::File&) {
    throw vellox5::exception::UnsupportedFormat(
        "attempt to call generic morva5::FormatReader::scan()");
}

void FormatReader::decode(stream::RandomInput&, io::random::File&) {
    throw vellox5::exception::UnsupportedFormat(
        "attempt to call generic morva5::FormatReader::decode()");
}

}  // namespace morva5

namespace morva5 {

namespace {

constexpr int kVariants = io::Path::kNumberedVariants;
// The end of a replacement's temporary name.
constexpr const char* kTemporarySuffix = ".sfx-new";
// Room that a variant suffix "_999" needs.
constexpr std::size_t kVariantRoom = 4;

constexpr char kSeparator = io::platform::kSeparator;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The components of an entry's name.  Archives store "/" (APPNOTE
// 4.4.17), some Windows tools "\\"; both separate on every platform.
std::vector<std::string> componentsOf(const std::string& name) {
    std::vector<std::string> components(1);
    for (char c : name) {
        if (isSeparator(c)) {
            components.emplace_back();
        } else {
            components.back() += c;
        }
    }
    return components;
}

// Makes one component of an entry's name a plain name within the
// platform's length limit; true when it changed.  The platform's rules
// run once more after shortening, which may leave a trailing blank.
bool makeComponent(std::string& component) {
    bool changed = makeSafeComponent(component);
    if (io::Path::shorten(component, io::platform::kLongestComponent)) {
        makeSafeComponent(component);
        changed = true;
    }
    return changed;
}

bool namesNoPlace(const std::string& component) {
    return component.empty() || component == "." || component == "..";
}

}  // namespace

void FormatReader::beginOutput() {
    topLevelNames_.clear();
    folderPermissions_.clear();
    folders_.reset();
    unpacker_->settleDestination();
    destination_ = unpacker_->destination();
    io::Path::absoluteName(destination_);
    if (destination_.empty() || destination_.back() != kSeparator) destination_ += kSeparator;
}

// Format notes: a name is taken apart into its components and each is
// judged as the file system will see it, after the platform's rules made
// it plain ("a?" is the folder "a", and on Windows ".. " is ".." and "..:"
// is ".."): empty components, "." and ".." are dropped, so nothing can
// climb out of the destination, and a leading "/" or a "./" prefix (as tar
// writes) means the destination itself.  A component is shortened to the
// platform's limit the same way wherever it occurs, so a long folder name
// is one folder for all the entries below it.
std::string FormatReader::resolveOutputName(const std::string& entryName) {
    std::vector<std::string> components;
    bool changed = false;
    for (std::string& component : componentsOf(entryName)) {
        if (component.empty() || component == ".") continue;
        if (component != "..") changed |= makeComponent(component);
        if (namesNoPlace(component)) {
            changed = true;
            continue;
        }
        components.push_back(std::move(component));
    }
    madeSafe_.clear();
    if (components.empty()) return std::string();

    std::string path = topLevelPath(destination_ + components.front());
    for (std::size_t i = 1; i < components.size(); ++i) path += kSeparator + components[i];
    if (changed) madeSafe_ = path;
    return path;
}
// The first entry below a top-level name decides where all of them go: a
// folder that existed before this pass gets a fresh numbered sibling, so
// that nothing already there is mixed with or overwritten by the archive.
// The file system is asked once per top-level name, not once per entry;
// where names ignore case, a name that differs from an earlier one only in
// case is the same name, and goes where it went.
std::string FormatReader::topLevelPath(const std::string& top) {
    const auto known = topLevelNames_.find(top);
    if (known != topLevelNames_.end()) return known->second;
    std::string chosen = top;
    // Under a policy that overwrites, a folder is merged instead.
    if (unpacker_->overwrite() == OverwritePolicy::never && io::Path::isFolder(top)) {
        io::Path::makeUnique(chosen, kVariants);
    }
    topLevelNames_.emplace(top, chosen);
    return chosen;
}

void FormatReader::fixName(std::string& name, bool changedBefore) {
    constexpr std::size_t kLongestPath = io::platform::kLongestPath;
    bool changed = changedBefore;
    changed |= io::Path::makeUnique(name, kVariants);
    if (io::Path::truncate(name, kLongestPath)) {
        changed = true;
        // The shortened name may be taken: then shorten it a little more,
        // leaving room for a variant suffix, and take a free variant.
        if (io::Path::exists(name)) {
            io::Path::truncate(name, kLongestPath - kVariantRoom);
            io::Path::makeUnique(name, kVariants);
        }
    }
    if (changed) unpacker_->events().outputNameChanged.notify(name.c_str());
}

bool FormatReader::componentsBelowDestination(const std::string& path, std::vector<std::string>& components) const {
    if (path.size() <= destination_.size() || path.compare(0, destination_.size(), destination_) != 0) return false;
    components.assign(1, std::string());
    for (std::size_t at = destination_.size(); at < path.size(); ++at) {
        if (path[at] == kSeparator) {
            components.emplace_back();
        } else {
            components.back() += path[at];
        }
    }
    for (const std::string& component : components) {
        if (component.empty() || component == "." || component == "..") return false;
    }
    return true;
}

OutputFolders& FormatReader::folders() {
    if (!folders_) {
        folders_ = std::make_unique<OutputFolders>(destination_, unpacker_->overwrite() != OverwritePolicy::never);
    }
    return *folders_;
}

namespace {

std::string pathOf(const std::string& destination, const std::vector<std::string>& components) {
    std::string path = destination;
    for (std::size_t i = 0; i < components.size(); ++i) path += (i == 0 ? "" : std::string(1, kSeparator)) + components[i];
    return path;
}

}  // namespace

// Format notes: folders below the destination are made relative to their
// parents, so the system would make a path of any length; on Windows
// nothing could then reach it by its name.
void FormatReader::refuseOverLongPath(const std::string& path) {
    if (io::utf8::units(path) > io::platform::kLongestOutputPath) {
        throw vellox5::exception::Output("cannot create a path longer than the system allows: " + path);
    }
}

// Format notes: a name that is taken is found by the exclusive creation
// itself, which never empties nor follows anything: the next numbered
// variant is tried until one is free.  Under a policy that overwrites, a
// file (or a link) of the name is replaced instead, through a new file
// beside it that takes its place only when complete; a folder of the name
// is never replaced by a file.  DOS times, which some entries alone carry,
// are exact to 2 seconds: only a newer entry beyond that counts as newer.
ExistingFile FormatReader::createOutputFile(io::File& file, std::string& name, std::uint32_t attempts,
                                            std::optional<std::uint32_t> mode, std::optional<std::uint64_t> modified) {
    constexpr std::uint64_t kTimeSlack = 2 * io::kFileTimeTicksPerSecond;
    if (attempts == 0) {
        throw vellox5::exception::Output("cannot create an output file in morva5::FormatReader::createOutputFile()");
    }
    const bool madeSafe = !madeSafe_.empty() && name == madeSafe_;
    std::vector<std::string> components;
    if (!componentsBelowDestination(name, components)) {
        createOutputFileByName(file, name, attempts, madeSafe, mode);
        return ExistingFile::none;
    }
    refuseOverLongPath(name);
    const std::string wanted = components.back();
    components.pop_back();
    bool renamed = madeSafe;
    const io::platform::Handle folder = folders().folder(components, renamed);
    components.push_back(wanted);
    const OverwritePolicy policy = unpacker_->overwrite();
    for (int number = 0;; ++number) {
        if (number > kVariants) {
            throw io::Exception("io::Path::makeUnique() cannot resolve name conflict for " + pathOf(destination_, components));
        }
        components.back() = number == 0 ? wanted : io::Path::numberedVariant(wanted, number);
        const std::string path = pathOf(destination_, components);
        refuseOverLongPath(path);
        if (file.createIn(folder, components.back(), path, mode.value_or(0666)) == io::platform::Creation::made) {
            name = path;
            if (renamed || number != 0) unpacker_->events().outputNameChanged.notify(name.c_str());
            return ExistingFile::none;
        }
        std::uint64_t existingTime = 0;
        if (number != 0 || policy == OverwritePolicy::never ||
            io::platform::kindIn(folder, wanted, existingTime) == io::platform::NodeKind::folder) {
            continue;
        }
        name = path;
        if (renamed) unpacker_->events().outputNameChanged.notify(name.c_str());
        if (policy == OverwritePolicy::newer && (!modified || *modified <= existingTime + kTimeSlack))
            return ExistingFile::kept;
        createReplacement(file, folder, path, mode);
        return ExistingFile::replaced;
    }
}

// Format notes: the new file's temporary name is one of its own, made
// exclusively in the same held folder, so that the rename that puts it in
// place is one step on one volume.
void FormatReader::createReplacement(io::File& file, io::platform::Handle folder, const std::string& path,
                                     std::optional<std::uint32_t> mode) {
    for (int number = 0;; ++number) {
        if (number > kVariants) {
            throw io::Exception("io::Path::makeUnique() cannot resolve name conflict for " + path);
        }
        const std::string temporary = "~" + std::to_string(++temporaries_) + kTemporarySuffix;
        if (file.createIn(folder, temporary, path, mode.value_or(0666)) == io::platform::Creation::made) return;
    }
}

void FormatReader::replaceOutputFile(io::File& file, const std::string& name) {
    const std::string component = name.substr(name.rfind(kSeparator) + 1);
    if (file.renameIn(file.heldFolder(), component, name, true) != io::platform::Creation::made) {
        throw vellox5::exception::Output("cannot replace " + name + ": a folder of its name is in the way");
    }
}

void FormatReader::createOutputFileByName(io::File& file, std::string& name, std::uint32_t attempts, bool madeSafe,
                                          std::optional<std::uint32_t> mode) {
    const std::string wanted = name;
    for (std::uint32_t attempt = 0;; ++attempt) {
        if (attempt >= attempts) {
            throw vellox5::exception::Output(
                "cannot create an output file in morva5::FormatReader::createOutputFile()");
        }
        name = wanted;
        fixName(name, madeSafe);
        try {
            io::Path::ensureParentFolder(name);
        } catch (const io::Exception& e) {
            throw vellox5::exception::Output(e.message(), e.reason());
        }
        try {
            // Name fixing found the name free; should another program take
            // it before this, the exclusive creation fails and the next
            // attempt picks the next free name instead of emptying it.
            file.createNew(name);
            if (mode) file.setPermissions(*mode & ~io::platform::creationMask());
            return;
        } catch (const io::Exception&) {
            // Taken meanwhile, or refused: try again from the wanted name.
        }
    }
}

void FormatReader::createOutputFolder(std::string& name, std::uint32_t attempts) {
    if (attempts == 0) {
        throw vellox5::exception::Output(
            "cannot create an output file in morva5::FormatReader::createOutputFolder()");
    }
    const bool madeSafe = !madeSafe_.empty() && name == madeSafe_;
    std::vector<std::string> components;
    if (componentsBelowDestination(name, components)) {
        refuseOverLongPath(name);
        bool renamed = madeSafe;
        folders().folder(components, renamed);
        name = pathOf(destination_, components);
        if (renamed) unpacker_->events().outputNameChanged.notify(name.c_str());
        return;
    }
    fixName(name, madeSafe);
    try {
        io::Path::createFolder(name);
    } catch (const io::Exception& e) {
        throw vellox5::exception::Output(e.message(), e.reason());
    }
}

}  // namespace morva5

namespace morva5 {

bool FormatReader::deleteOutputFile(io::File& file) {
    std::vector<std::string> components;
    if (file.madeInHeldFolder() && componentsBelowDestination(file.name(), components)) {
        components.pop_back();
        try {
            bool renamed = false;
            file.setHeldFolder(folders().folder(components, renamed));
        } catch (const un::exception&) {
            // Its folder is gone or replaced: nothing of it is reached.
            try {
                file.close();
            } catch (const un::exception&) {
            }
            return false;
        }
    }
    return file.unlink(false);
}

void FormatReader::deferFolderPermissions(const std::string& path, std::uint32_t mode) {
    folderPermissions_.emplace_back(path, mode);
}

// Format notes: each folder is reached through the held folders, link by
// link refused, not by its path.
void FormatReader::finishOutput() {
    for (auto folder = folderPermissions_.rbegin(); folder != folderPermissions_.rend(); ++folder) {
        std::vector<std::string> components;
        const std::uint32_t mode = folder->second & ~io::platform::creationMask();
        if (componentsBelowDestination(folder->first, components)) {
            bool renamed = false;
            io::platform::setOpenFilePermissions(folders().folder(components, renamed), mode);
        } else {
            io::platform::setPermissions(folder->first, mode);
        }
    }
    folderPermissions_.clear();
    folders_.reset();
}

void FormatReader::abandonOutput() {
    folderPermissions_.clear();
    folders_.reset();
}

}  // namespace morva5
