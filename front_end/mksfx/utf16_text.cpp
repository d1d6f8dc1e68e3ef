/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, using surrogate pairs from
 * U+10000 up. utf16Text() relies on its input being UTF-8, while utf8Text() copes with surrogates
 * that have no partner.
 */
#include "front_end/mksfx/utf16_text.h"

namespace sfx {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kSurrogateBase = 0x10000;
constexpr char16_t kHighSurrogate = 0xD800;
constexpr char16_t kLowSurrogate = 0xDC00;
constexpr char16_t kSurrogateEnd = 0xE000;

void appendUtf8(std::string& text, char32_t c) {
    auto unit = [&](unsigned value) { text += static_cast<char>(value); };
    if (c < 0x80) {
        unit(c);
    } else if (c < 0x800) {
        unit(0xC0 | c >> 6), unit(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        unit(0xE0 | c >> 12), unit(0x80 | (c >> 6 & 0x3F)), unit(0x80 | (c & 0x3F));
    } else {
        unit(0xF0 | c >> 18), unit(0x80 | (c >> 12 & 0x3F)), unit(0x80 | (c >> 6 & 0x3F)), unit(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string utf16Text(const std::string& text) {
    std::u16string wide;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte: 0x7F >> length is 0x1F, 0x0F or 0x07 for two,
        // three or four bytes.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (c < kSurrogateBase) {
            wide += static_cast<char16_t>(c);
        } else {
            // Twenty bits remain, ten for each unit: U+1F600 leaves 0xF600 and becomes 0xD83D
            // 0xDE00.
            c -= kSurrogateBase;
            wide += static_cast<char16_t>(kHighSurrogate + (c >> 10));
            wide += static_cast<char16_t>(kLowSurrogate + (c & 0x3FF));
        }
    }
    return wide;
}

std::string utf8Text(const std::u16string& text) {
    std::string narrow;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < kHighSurrogate || unit >= kSurrogateEnd) {
            appendUtf8(narrow, unit);
        } else if (unit < kLowSurrogate && i + 1 < text.size() && text[i + 1] >= kLowSurrogate &&
                   text[i + 1] < kSurrogateEnd) {
            appendUtf8(narrow, kSurrogateBase + ((unit - kHighSurrogate) << 10 | (text[i + 1] - kLowSurrogate)));
            // The low half is used up as well; without this step the loop would meet it again and
            // replace it as unpaired.
            ++i;
        } else {
            // Reached by a low surrogate on its own and by a high one with no low one behind it;
            // the unit that follows is still converted in its own right.
            appendUtf8(narrow, kReplacement);
        }
    }
    return narrow;
}

}  // namespace sfx
