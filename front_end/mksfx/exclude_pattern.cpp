#include "front_end/mksfx/exclude_pattern.h"

#include "front_end/mksfx/builder_failure.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace sfx {

namespace {

// Code points of UTF-8 text; a byte that starts no sequence stands for
// itself, so that any text has some reading.
std::u32string codePoints(const std::string& text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length == 1 || i + length > text.size()) {
            points += lead;
            ++i;
            continue;
        }
        char32_t point = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points += point;
        i += length;
    }
    return points;
}

std::vector<std::u32string> components(const std::string& text) {
    std::vector<std::u32string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        parts.push_back(codePoints(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

// Format notes: at pattern[at] stands a "["; returns whether the set
// there holds c and moves at behind the closing "]", or returns nothing
// (at unchanged) when the set is never closed and the "[" is an ordinary
// character.
std::optional<bool> inSet(const std::u32string& pattern, std::size_t& at, char32_t c) {
    std::size_t i = at + 1;
    const bool negated = i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^');
    if (negated) ++i;
    bool found = false;
    for (bool first = true; i < pattern.size() && (first || pattern[i] != U']'); first = false) {
        char32_t low = pattern[i], high = low;
        if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
            high = pattern[i + 2];
            i += 2;
        }
        found = found || (low <= c && c <= high);
        ++i;
    }
    if (i >= pattern.size()) return std::nullopt;
    at = i + 1;
    return found != negated;
}

// One component against one pattern component.  A "*" that fails is
// retried one character further on; only the last "*" needs retrying,
// since whatever an earlier one could match, the last one can take.
bool componentMatches(const std::u32string& pattern, const std::u32string& name) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            starP = ++p;
            starN = n;
            continue;
        }
        if (p < pattern.size()) {
            std::size_t next = p;
            std::optional<bool> set = pattern[p] == U'[' ? inSet(pattern, next, name[n]) : std::nullopt;
            const bool one = set ? *set : pattern[p] == U'?' || pattern[p] == name[n];
            if (one) {
                p = set ? next : p + 1;
                ++n;
                continue;
            }
        }
        if (starP == std::u32string::npos) return false;
        p = starP;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

}  // namespace

ExcludePattern::ExcludePattern(const std::string& pattern) {
    std::string text = pattern;
    foldersOnly_ = !text.empty() && text.back() == '/';
    if (foldersOnly_) text.pop_back();
    anchored_ = text.find('/') != std::string::npos;
    if (!text.empty() && text.front() == '/') text.erase(0, 1);
    if (text.empty()) fail("--exclude needs a pattern that names something, not " + (pattern.empty() ? "an empty one" : pattern));
    components_ = components(text);
}

// Every scanned name meets every pattern, so a name is decoded only as far
// as the pattern can match it: its last component for a pattern without
// "/", and not at all when its components are too many or too few.
bool ExcludePattern::matches(const std::string& name, bool folder) const {
    if (foldersOnly_ && !folder) return false;
    if (!anchored_) return componentMatches(components_.front(), codePoints(name.substr(name.rfind('/') + 1)));
    if (static_cast<std::size_t>(std::count(name.begin(), name.end(), '/')) + 1 != components_.size()) return false;
    const std::vector<std::u32string> parts = components(name);
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!componentMatches(components_[i], parts[i])) return false;
    return true;
}

}  // namespace sfx
