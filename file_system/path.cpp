#include "file_system/path.h"

#include <vector>

#include "file_system/path_parts.h"
#include "file_system/platform.h"

namespace io {

namespace {

// The last component keeps at least this many characters in truncate.
constexpr std::size_t kShortestComponent = 6;
// truncate shortens the base name only when it keeps at least this much of it.
constexpr std::ptrdiff_t kShortestBase = 7;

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
        // was named twice (a\ after a): either way it is there.
        if (!platform::createFolder(*folder) && !isFolder(*folder)) {
            throw Exception("cannot create (directory) " + *folder);
        }
    }
}

void Path::ensureParentFolder(const std::string& name) {
    if (name.empty()) return;
    std::string folder = PathParts(name).folder();
    if (!folder.empty() && !isFolder(folder)) createFolder(folder);
}

void Path::absoluteName(std::string& name) {
    // The result must fit the buffer with its terminating zero.
    auto resolve = [](const std::string& from, std::string& to) {
        return platform::fullPathName(from, to) && to.size() < kAbsoluteNameBuffer;
    };
    std::string full;
    if (resolve(name.empty() ? std::string(".") : name, full)) {
        name = full;
        return;
    }
    std::string shortened = name;
    bool wasShortened = false;
    try {
        wasShortened = truncate(shortened, kAbsoluteNameBuffer - 1);
    } catch (const Exception&) {
    }
    if (wasShortened && resolve(shortened, full)) {
        name = full;
        return;
    }
    throw Exception("cannot resolve " + name + " to an absolute name");
}

bool Path::isNameChar(unsigned char c) {
    if (c < 0x20) return false;
    switch (c) {
    case '"': case '*': case '/': case '<': case '>': case '?': case '|':
    case 0x81: case 0x8D: case 0x8E: case 0x8F: case 0x90: case 0x9D: case 0x9E: case 0xBF:
        return false;
    default:
        return true;
    }
}

bool Path::cleanName(std::string& name) {
    std::string kept;
    kept.reserve(name.size());
    for (char c : name) {
        if (isNameChar(static_cast<unsigned char>(c)) || c == platform::kSeparator) kept += c;
    }
    if (kept.size() == name.size()) return false;
    name = kept;
    return true;
}

bool Path::makeUnique(std::string& name, int count) {
    if (!exists(name)) return false;
    PathParts parts(name);
    std::string prefix = folderPrefix(name, parts);
    std::string base = parts.base();
    std::string extension = parts.extension();
    std::string candidate = name;
    for (int i = 1; i <= count; ++i) {
        candidate = prefix + base + "_" + std::to_string(i) + extension;
        if (!exists(candidate)) {
            name = candidate;
            return true;
        }
    }
    name = candidate;
    throw Exception("io::Path::makeUnique() cannot resolve name conflict for " + candidate);
}

bool Path::truncate(std::string& name, std::size_t limit) {
    if (name.size() <= limit) return false;
    PathParts parts(name);
    std::string result = folderPrefix(name, parts);
    if (result.size() + kShortestComponent > limit) throw Exception("cannot truncate " + name);
    std::string base = parts.base();
    std::string extension = parts.extension();
    std::ptrdiff_t room = static_cast<std::ptrdiff_t>(limit) - static_cast<std::ptrdiff_t>(extension.size()) -
                          static_cast<std::ptrdiff_t>(result.size());
    if (room >= kShortestBase) {
        result += base.substr(0, static_cast<std::size_t>(room));
        result += extension;
    } else {
        result += base;
        result += extension;
        result.resize(limit);
    }
    name = result;
    return true;
}

}  // namespace io
