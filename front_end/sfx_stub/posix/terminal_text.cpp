#include "front_end/sfx_stub/posix/terminal_text.h"

#include <cstdint>

namespace sfx::console {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code points that terminals show two columns wide: the blocks of
// East Asian Width W and F (Unicode's EastAsianWidth.txt) that names are
// written in: Hangul, the CJK radicals, punctuation, kana and ideographs,
// the fullwidth forms and the pictographic emoji.
struct Range {
    std::uint32_t first;
    std::uint32_t last;
};
constexpr Range kWideRanges[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

bool isWide(std::uint32_t codePoint) {
    for (const Range& range : kWideRanges)
        if (codePoint >= range.first && codePoint <= range.last) return true;
    return false;
}

// One character of text: its length in bytes and the columns it takes.
struct Character {
    std::size_t length;
    std::size_t columns;
};

// Format notes: a lead byte tells the length of its sequence (110xxxxx
// two bytes, 1110xxxx three, 11110xxx four) and gives the top bits of the
// code point, each continuation byte (10xxxxxx) six more.  A sequence cut
// short by a byte that is no continuation, or by the end of the text, is
// as far as it goes: each byte without a whole sequence is one character.
Character characterAt(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t wanted = 1;
    std::uint32_t codePoint = lead;
    if (lead >= 0xC0 && lead < 0xE0) {
        wanted = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        wanted = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        wanted = 4;
        codePoint = lead & 0x07;
    }
    std::size_t length = 1;
    while (length < wanted && at + length < text.size() &&
           isContinuation(static_cast<unsigned char>(text[at + length]))) {
        codePoint = codePoint << 6 | (static_cast<unsigned char>(text[at + length]) & 0x3F);
        ++length;
    }
    if (length < wanted) return {1, 1};
    return {length, isWide(codePoint) ? std::size_t{2} : std::size_t{1}};
}

}  // namespace

std::size_t columns(const std::string& text) {
    std::size_t total = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Character character = characterAt(text, at);
        total += character.columns;
        at += character.length;
    }
    return total;
}

// The text is read from its start, so that its characters are the ones
// columns() counts (a stray continuation byte reads otherwise from the
// end); the end kept follows the first characters that leave the rest
// within the limit.
std::string lastColumns(const std::string& text, std::size_t limit) {
    std::size_t rest = columns(text);
    std::size_t at = 0;
    while (rest > limit) {
        const Character character = characterAt(text, at);
        rest -= character.columns;
        at += character.length;
    }
    return text.substr(at);
}

}  // namespace sfx::console
