#include "engine/format_reader.h"

#include <vector>

#include "engine/exceptions.h"
#include "engine/safe_component.h"
#include "engine/unpacker.h"
#include "file_system/file.h"
#include "file_system/path.h"
#include "file_system/platform.h"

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

// Numbered variants tried for a taken name: name_1 ... name_999.
constexpr int kVariants = 999;
// The longest output path.
constexpr std::size_t kPathLimit = 260;
// Room that a variant suffix "_999" needs.
constexpr std::size_t kVariantRoom = 4;

constexpr char kSeparator = io::platform::kSeparator;
// The separator of the other convention: archives store "/", and on Windows
// "\" is the separator; elsewhere "/" is, and a stored "\" is taken as one
// too, so that both split names on both platforms.
constexpr char kOtherSeparator = kSeparator == '\\' ? '/' : '\\';
// Device names and streams exist only under Windows' naming rules.
constexpr bool kWindowsNames = kSeparator == '\\';

// The components of a name between separators, empty ones kept.
std::vector<std::string> componentsOf(const std::string& name) {
    std::vector<std::string> components(1);
    for (char c : name) {
        if (c == kSeparator) {
            components.emplace_back();
        } else {
            components.back() += c;
        }
    }
    return components;
}

bool endsWithSeparator(const std::string& name) {
    return !name.empty() && name.back() == kSeparator;
}

}  // namespace

// Format notes: entry names are stored with "/" between components
// (APPNOTE 4.4.17); a leading "/" or a drive letter is not allowed there but
// occurs.  ".." components are dropped, so nothing can climb out of the
// destination; an empty first component (a leading separator) stands for
// the destination folder itself, which exists, and so leads to a numbered
// sibling inside it.
std::string FormatReader::resolveOutputName(const std::string& entryName) {
    std::string name = entryName;
    for (char& c : name) {
        if (c == kOtherSeparator) c = kSeparator;
    }
    // Each component is taken as the file system will see it before it is
    // judged: ".?." or (on Windows) "..:" is "..", and "a?" is the folder a.
    std::vector<std::string> components;
    bool madeSafe = false;
    for (std::string& component : componentsOf(name)) {
        if (kWindowsNames) madeSafe |= makeSafeComponent(component);
        madeSafe |= io::Path::cleanName(component);
        if (component != "..") components.push_back(std::move(component));
    }
    if (components.empty()) components.emplace_back();

    std::string destination = unpacker_->destination();
    io::Path::absoluteName(destination);
    if (!endsWithSeparator(destination)) destination += kSeparator;
    std::string path = topLevelPath(destination + components.front());
    for (std::size_t i = 1; i < components.size(); ++i) path += kSeparator + components[i];

    if (madeSafe) {
        madeSafe_ = path;
    } else {
        madeSafe_.clear();
    }
    return path;
}

// The first entry below a top-level name decides where all of them go: a
// folder that existed before this pass gets a fresh numbered sibling, so
// that nothing already there is mixed with or overwritten by the archive.
std::string FormatReader::topLevelPath(const std::string& top) {
    const auto known = topLevelNames_.find(top);
    if (!io::Path::isFolder(top)) {
        if (known == topLevelNames_.end()) topLevelNames_.emplace(top, top);
        return top;
    }
    if (known != topLevelNames_.end()) return known->second;
    std::string fresh = top;
    io::Path::makeUnique(fresh, kVariants);
    topLevelNames_.emplace(top, fresh);
    return fresh;
}

void FormatReader::fixName(std::string& name, bool changedBefore) {
    bool changed = changedBefore;
    changed |= io::Path::cleanName(name);
    changed |= io::Path::makeUnique(name, kVariants);
    if (io::Path::truncate(name, kPathLimit)) {
        changed = true;
        // The shortened name may be taken: then shorten it a little more,
        // leaving room for a variant suffix, and take a free variant.
        if (io::Path::exists(name)) {
            io::Path::truncate(name, kPathLimit - kVariantRoom);
            io::Path::makeUnique(name, kVariants);
        }
    }
    if (changed) unpacker_->events().outputNameChanged.notify(name.c_str());
}

void FormatReader::createOutputFile(io::File& file, std::string& name, std::uint32_t attempts) {
    const std::string wanted = name;
    const bool madeSafe = !madeSafe_.empty() && wanted == madeSafe_;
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
            throw vellox5::exception::Output(e.message());
        }
        try {
            // Name fixing found the name free; should another program take
            // it before this, the exclusive creation fails and the next
            // attempt picks the next free name instead of emptying it.
            file.createNew(name);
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
    fixName(name, madeSafe);
    try {
        io::Path::createFolder(name);
    } catch (const io::Exception& e) {
        throw vellox5::exception::Output(e.message());
    }
}

}  // namespace morva5
