#include "engine/output_folders.h"

#include <algorithm>
#include <utility>

#include "engine/exceptions.h"
#include "file_system/path.h"

namespace morva5 {

namespace {

constexpr int kVariants = io::Path::kNumberedVariants;

std::string joined(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + '/' + name;
}

std::string lastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string withoutFinalSeparator(const std::string& path) {
    return path.size() > 1 && path.back() == io::platform::kSeparator ? path.substr(0, path.size() - 1) : path;
}

}  // namespace

OutputFolders::OutputFolders(const std::string& destination, bool merge) : destination_(destination), merge_(merge) {
    // Opened as given: its final separator may be a root's (C:\, /).
    root_ = io::platform::openFolder(destination);
    if (root_ == io::platform::kNoHandle) {
        // A destination that is not there yet is made, by its path: the
        // path is the user's.
        try {
            io::Path::createFolder(withoutFinalSeparator(destination));
        } catch (const io::Exception& e) {
            throw vellox5::exception::Output(e.message(), e.reason());
        }
        root_ = io::platform::openFolder(destination);
        if (root_ == io::platform::kNoHandle) cannotMake("", "");
    }
}

OutputFolders::~OutputFolders() {
    for (const auto& [path, held] : held_) io::platform::closeFolder(held.handle);
    io::platform::closeFolder(root_);
}

io::platform::Handle OutputFolders::folder(std::vector<std::string>& components, bool& renamed) {
    io::platform::Handle current = root_;
    std::string asked, path;  // the relative path as asked, and as made
    for (std::string& component : components) {
        asked = joined(asked, component);
        if (const auto variant = variants_.find(asked); variant != variants_.end()) {
            component = lastComponent(variant->second);
            renamed = true;
        }
        if (const auto known = held_.find(joined(path, component)); known != held_.end()) {
            recent_.splice(recent_.begin(), recent_, known->second.use);
            current = known->second.handle;
            path = known->first;
            component = lastComponent(path);
            continue;
        }
        const std::string wanted = component;
        const io::platform::Handle opened = makeOrOpen(current, path, component);
        current = hold(joined(path, component), opened);
        if (io::platform::compareNames(component, wanted) != 0) {
            variants_[asked] = joined(path, component);
            renamed = true;
        }
        path = joined(path, component);
    }
    trim(components.size());
    return current;
}

io::platform::Handle OutputFolders::hold(const std::string& path, io::platform::Handle folder) {
    recent_.push_front(path);
    held_[path] = Held{folder, recent_.begin()};
    return folder;
}

void OutputFolders::trim(std::size_t keep) {
    while (held_.size() > std::max(kHeld, keep)) {
        const auto oldest = held_.find(recent_.back());
        io::platform::closeFolder(oldest->second.handle);
        held_.erase(oldest);
        recent_.pop_back();
    }
}

// Format notes: a folder this run made and let go of is opened again, not
// made; should it be a link now, or gone, that fails.  Any other name that
// is taken was not made by this run: the folder takes a numbered variant.
io::platform::Handle OutputFolders::makeOrOpen(io::platform::Handle parent, const std::string& parentPath,
                                               std::string& name) {
    if (const auto made = made_.find(joined(parentPath, name)); made != made_.end()) {
        name = lastComponent(*made);
        const io::platform::Handle opened = io::platform::openFolderIn(parent, name);
        if (opened == io::platform::kNoHandle) cannotMake(parentPath, name);
        return opened;
    }
    std::string candidate = name;
    for (int number = 1;; ++number) {
        io::platform::Handle made = io::platform::kNoHandle;
        switch (io::platform::makeFolderIn(parent, candidate, made)) {
        case io::platform::Creation::made:
            made_.insert(joined(parentPath, candidate));
            name = candidate;
            return made;
        case io::platform::Creation::exists:
            // Merged, where that is wanted and the name is a folder; opened
            // without following a link, so that a link is never merged.
            if (merge_ && number == 1) {
                const io::platform::Handle opened = io::platform::openFolderIn(parent, candidate);
                if (opened != io::platform::kNoHandle) {
                    made_.insert(joined(parentPath, candidate));
                    name = candidate;
                    return opened;
                }
            }
            break;
        case io::platform::Creation::failed:
            cannotMake(parentPath, candidate);
        }
        if (number > kVariants) {
            std::string shown = destination_ + joined(parentPath, candidate);
            std::replace(shown.begin(), shown.end(), '/', io::platform::kSeparator);
            throw io::Exception("io::Path::makeUnique() cannot resolve name conflict for " + shown);
        }
        candidate = io::Path::numberedVariant(name, number);
    }
}

// The reason is read first, before building the message can change it.
void OutputFolders::cannotMake(const std::string& parentPath, const std::string& name) const {
    std::string reason = io::platform::failureReason();
    std::string shown = withoutFinalSeparator(destination_ + joined(parentPath, name));
    std::replace(shown.begin(), shown.end(), '/', io::platform::kSeparator);
    throw vellox5::exception::Output("cannot create (directory) " + shown, std::move(reason));
}

}  // namespace morva5
