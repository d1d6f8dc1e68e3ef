#include "file_system/path.h"

#include <utility>
#include <vector>

#include "file_system/path_parts.h"
#include "file_system/platform.h"
#include "file_system/utf8.h"

namespace io {

namespace {

// The last component keeps at least this many characters in truncate.
constexpr std::size_t kShortestComponent = 6;
// shorten keeps the extension only when at least this much of the base
// name stays beside it.
constexpr std::size_t kShortestBase = 7;

// The name up to and including its last separator: folder() plus the
// separator that ended it, or nothing when the name has no separator.
// A name at the root ("\x") keeps its root this way.
std::string folderPrefix(const std::string& name, const PathParts& parts) {
    return name.substr(0, name.size() - parts.base().size() - parts.extension().size());
}

// The parent createFolder makes first: the name before its last separator,
// not counting a separator at the very start (the root).  Empty when there
// is none.
std::string parentOf(const std::string& name) {
    const std::size_t separator = name.rfind(platform::kSeparator);
    return separator == std::string::npos || separator == 0 ? std::string() : name.substr(0, separator);
}

// A bare drive (D:), which always exists if it exists at all.
bool isBareDrive(const std::string& name) { return name.size() == 2 && name[1] == ':'; }

}  // namespace

bool Path::exists(const std::string& name) { return platform::attributes(name) != platform::kNoAttributes; }

bool Path::isFolder(const std::string& name) {
    if (name.empty()) return false;
    std::uint32_t attributes = platform::attributes(name);
    return attributes != platform::kNoAttributes && (attributes & platform::kDirectory) != 0;
}

void Path::createFolder(const std::string& name) {
    // The missing folders, deepest first, collected without recursion so
    // that a name of many components cannot exhaust the stack.
    std::vector<std::string> missing;
    for (std::string folder = name; !folder.empty() && !isBareDrive(folder) && !isFolder(folder);
         folder = parentOf(folder)) {
        missing.push_back(folder);
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        // A folder that exists after a failed creation was made meanwhile, or
        // was named twice (a\ after a): either way it is there.  The reason
        // is the creation's, read before the test.
        if (platform::createFolder(*folder)) continue;
        std::string reason = platform::failureReason();
        if (!isFolder(*folder)) throw Exception("cannot create (directory) " + *folder, std::move(reason));
    }
}

void Path::ensureParentFolder(const std::string& name) {
    if (name.empty()) return;
    std::string folder = PathParts(name).folder();
    if (!folder.empty() && !isFolder(folder)) createFolder(folder);
}

void Path::absoluteName(std::string& name) {
    std::string full;
    if (!platform::fullPathName(name.empty() ? std::string(".") : name, full)) {
        std::string reason = platform::failureReason();
        throw Exception("cannot resolve " + name + " to an absolute name", std::move(reason));
    }
    name = full;
}

bool Path::makeUnique(std::string& name, int count) {
    if (!exists(name)) return false;
    PathParts parts(name);
    const std::string prefix = folderPrefix(name, parts);
    const std::string component = parts.base() + parts.extension();
    std::string candidate = name;
    for (int i = 1; i <= count; ++i) {
        candidate = prefix + numberedVariant(component, i);
        if (!exists(candidate)) {
            name = candidate;
            return true;
        }
    }
    name = candidate;
    throw Exception("io::Path::makeUnique() cannot resolve name conflict for " + candidate);
}

std::string Path::numberedVariant(const std::string& component, int number) {
    const std::size_t dot = component.rfind('.');
    const std::string base = dot == std::string::npos ? component : component.substr(0, dot);
    const std::string suffix = "_" + std::to_string(number) + (dot == std::string::npos ? "" : component.substr(dot));
    const std::size_t need = utf8::units(suffix);
    const std::size_t room = platform::kLongestComponent > need ? platform::kLongestComponent - need : 0;
    return base.substr(0, utf8::prefixWithin(base, room)) + suffix;
}

bool Path::shorten(std::string& component, std::size_t limit) {
    if (utf8::units(component) <= limit) return false;
    const std::size_t dot = component.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : component.substr(dot);
    const std::size_t extensionUnits = utf8::units(extension);
    if (limit >= extensionUnits + kShortestBase) {
        const std::string base = component.substr(0, component.size() - extension.size());
        component = base.substr(0, utf8::prefixWithin(base, limit - extensionUnits)) + extension;
    } else {
        component.resize(utf8::prefixWithin(component, limit));
    }
    return true;
}

bool Path::truncate(std::string& name, std::size_t limit) {
    if (utf8::units(name) <= limit) return false;
    PathParts parts(name);
    const std::string folder = folderPrefix(name, parts);
    const std::size_t folderUnits = utf8::units(folder);
    if (folderUnits + kShortestComponent > limit) throw Exception("cannot truncate " + name);
    std::string component = parts.base() + parts.extension();
    shorten(component, limit - folderUnits);
    name = folder + component;
    return true;
}

}  // namespace io
