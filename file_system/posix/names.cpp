// Folders and path names over POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "file_system/platform.h"

namespace io::platform {

bool createFolder(const std::string& name) { return ::mkdir(name.c_str(), 0777) == 0; }

bool fullPathName(const std::string& name, std::string& full) {
    if (name.empty()) return false;
    std::string joined;
    if (name.front() != '/') {
        if (!currentFolder(joined)) return false;
        joined += '/';
    }
    joined += name;

    // Purely by text: "." goes, ".." takes the component before it with it
    // (and stays at the root), and repeated slashes fold into one.  Links
    // are not followed, so the result may differ from what the kernel
    // would resolve, just as a Win32 full path name does.
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string component = joined.substr(start, end - start);
        if (component == "..") {
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(std::move(component));
        }
        start = end + 1;
    }

    full.clear();
    for (const std::string& component : components) {
        full += '/';
        full += component;
    }
    if (full.empty()) {
        full.assign(1, '/');
    } else if (name.back() == '/') {
        full += '/';
    }
    return true;
}

int compareNames(const std::string& a, const std::string& b) { return a.compare(b); }

bool oemToUtf8(const std::string&, std::string&) { return false; }

bool ansiToUtf8(const std::string& bytes, std::string& text) {
    text = bytes;
    return true;
}

std::optional<std::size_t> passwordInAnsiCodePage(const std::string& text, char* buffer, std::size_t size) {
    if (text.size() > size) return std::nullopt;
    std::copy(text.begin(), text.end(), buffer);
    return text.size();
}

}  // namespace io::platform
