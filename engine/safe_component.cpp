/*
 * Filters a component's forbidden bytes into a copy and, under Windows rules, trims its end and
 * then prefixes a device name. The order matters, since each removal can uncover such a name. The
 * caller's string is replaced only when the copy differs.
 */
#include "engine/safe_component.h"

#include <cctype>
#include <string_view>

#include "file_system/platform.h"

namespace morva5 {

namespace {

constexpr bool kWindowsNames = io::platform::kSeparator == '\\';

// Bytes from 0x80 up pass, so multi-byte UTF-8 characters stay whole.
bool isForbidden(unsigned char c) {
    if (c < 0x20) return true;
    if (!kWindowsNames) return c == 0x7F;
    switch (c) {
    case '<': case '>': case ':': case '"': case '|': case '?': case '*':
        return true;
    default:
        return false;
    }
}

// Only text is folded, so word must be given in upper case.
bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return true;
}

// COM and LPT take a digit 1 to 9, or one of the superscript digits one to
// three (U+00B9, U+00B2, U+00B3, two bytes each in UTF-8).
bool isPortNumber(std::string_view digit) {
    if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

void trimTrailingDotsAndBlanks(std::string& component) {
    while (!component.empty() && (component.back() == '.' || component.back() == ' ')) component.pop_back();
}

}  // namespace

bool isDeviceName(const std::string& component) {
    std::string_view base(component);
    // Without a dot, find gives npos and substr keeps the whole name.
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
        if (equalsIgnoringCase(base, device)) return true;
    }
    // A bare "COM" or "LPT" has no number and is an ordinary name.
    if (base.size() < 4) return false;
    const std::string_view prefix = base.substr(0, 3);
    return (equalsIgnoringCase(prefix, "COM") || equalsIgnoringCase(prefix, "LPT")) &&
           isPortNumber(base.substr(3));
}

bool makeSafeComponent(std::string& component) {
    std::string safe;
    safe.reserve(component.size() + 1);
    for (char c : component) {
        if (!isForbidden(static_cast<unsigned char>(c))) safe += c;
    }
    if (kWindowsNames) {
        trimTrailingDotsAndBlanks(safe);
        // By now "com1.?" has lost its "?" and then its dot, and becomes "_com1".
        if (isDeviceName(safe)) safe.insert(0, 1, '_');
    }
    // The result may be empty, as for "..." on Windows, which counts as a change.
    if (safe == component) return false;
    component = std::move(safe);
    return true;
}

}  // namespace morva5
