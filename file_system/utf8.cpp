#include "file_system/utf8.h"

#include <algorithm>

#include "file_system/platform.h"

namespace io::utf8 {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence a lead byte starts; 1 for a byte that starts
// none (a continuation byte or an invalid lead), which then stands alone.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// The length of the sequence at position, as far as its continuation bytes
// go and the text reaches.
std::size_t sequenceAt(const std::string& text, std::size_t at) {
    const std::size_t wanted = sequenceLength(static_cast<unsigned char>(text[at]));
    std::size_t length = 1;
    while (length < wanted && at + length < text.size() &&
           isContinuation(static_cast<unsigned char>(text[at + length]))) {
        ++length;
    }
    return length;
}

// The units one sequence of that length takes on this platform.
std::size_t unitsOf(std::size_t length) {
    if (platform::kNameUnit == platform::NameUnit::bytes) return length;
    return length == 4 ? 2 : 1;
}

}  // namespace

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Format notes: the second byte's range also rules out the overlong forms
// (C0, C1, E0 80..9F, F0 80..8F), the surrogates (ED A0..BF) and code points
// beyond U+10FFFF (F4 90.., F5..FF) (RFC 3629, section 4).
bool isValid(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - at < length) return false;
        const auto second = static_cast<unsigned char>(text[at + 1]);
        if (second < low || second > high) return false;
        for (std::size_t i = 2; i < length; ++i) {
            if (!isContinuation(static_cast<unsigned char>(text[at + i]))) return false;
        }
        at += length;
    }
    return true;
}

void append(std::string& text, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | codePoint >> 6);
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | codePoint >> 12);
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | codePoint >> 18);
        text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Both walk whole sequences, so a cut never falls inside one; bytes that
// start no sequence count as one character each.
std::size_t units(const std::string& text) {
    std::size_t total = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceAt(text, at);
        total += unitsOf(length);
        at += length;
    }
    return total;
}

std::size_t prefixWithin(const std::string& text, std::size_t limit) {
    std::size_t total = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = sequenceAt(text, at);
        if (total + unitsOf(length) > limit) break;
        total += unitsOf(length);
        at += length;
    }
    return at;
}

}  // namespace io::utf8
