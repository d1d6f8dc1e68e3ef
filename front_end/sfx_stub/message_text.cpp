#include "front_end/sfx_stub/message_text.h"

namespace sfx {
namespace {

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool breaksAfter(char c) { return c == '\\' || c == '/'; }

// One word (no blank in it), broken into pieces of at most width
// characters, each after its last separator or else after width
// characters.
std::string brokenWord(const std::string& word, std::size_t width) {
    std::string result;
    std::size_t start = 0;  // where the piece being filled starts
    for (;;) {
        std::size_t at = start;
        std::size_t characters = 0;
        std::size_t lastBreak = 0;  // the byte after the last separator in the piece; 0: none
        while (at < word.size() && characters < width) {
            const char c = word[at];
            do {
                ++at;
            } while (at < word.size() && continuesCharacter(word[at]));
            ++characters;
            if (breaksAfter(c)) lastBreak = at;
        }
        if (at >= word.size()) return result + word.substr(start);
        const std::size_t end = lastBreak != 0 ? lastBreak : at;
        result += word.substr(start, end - start) + "\n";
        start = end;
    }
}

}  // namespace

std::string brokenIntoLines(const std::string& text, std::size_t width) {
    std::string result;
    for (std::size_t at = 0; at < text.size();) {
        if (isBlank(text[at])) {
            result += text[at++];
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !isBlank(text[end])) ++end;
        result += brokenWord(text.substr(at, end - at), width);
        at = end;
    }
    return result;
}

}  // namespace sfx
