#include "engine/safe_component.h"

#include <cctype>

#include "file_system/path.h"

namespace morva5 {

namespace {

bool equalsIgnoringCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; word[i] != 0; ++i) {
        if (i >= text.size()) return false;
        if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return i == text.size();
}

// COM and LPT take a digit 1 to 9; Windows also takes the superscript
// digits one to three (0xB9, 0xB2, 0xB3 in the Western code page).
bool isPortNumber(unsigned char c) {
    return (c >= '1' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
}

}  // namespace

// Format notes: Windows matches device names on the last component of a
// path with the extension removed and trailing blanks (and dots) dropped,
// so "aux.txt", "Nul", "con .log" and "COM1.tar.gz" are all devices; the
// name is compared as the file system will see it, after the removal of
// the characters that cannot appear in names ("con?" becomes "con").
bool isDeviceName(const std::string& component) {
    std::string base;
    for (char c : component) {
        if (c == '.') break;
        if (io::Path::isNameChar(static_cast<unsigned char>(c))) base += c;
    }
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
        if (equalsIgnoringCase(base, device)) return true;
    }
    if (base.size() == 4 && isPortNumber(static_cast<unsigned char>(base[3]))) {
        const std::string prefix = base.substr(0, 3);
        return equalsIgnoringCase(prefix, "COM") || equalsIgnoringCase(prefix, "LPT");
    }
    return false;
}

bool makeSafeComponent(std::string& component) {
    std::string safe;
    safe.reserve(component.size() + 1);
    for (char c : component) {
        if (c != ':') safe += c;
    }
    if (isDeviceName(safe)) safe.insert(0, 1, '_');
    if (safe == component) return false;
    component = std::move(safe);
    return true;
}

}  // namespace morva5
