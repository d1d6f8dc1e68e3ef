#include "front_end/sfx_stub/message_text.h"

namespace sfx {
namespace {

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool breaksAfter(char c) { return isBlank(c) || c == '\\' || c == '/'; }

// One line of text (no line feed in it), broken.
std::string brokenLine(const std::string& line, std::size_t width) {
    std::string result;
    std::size_t start = 0;  // where the line being filled starts in line
    while (true) {
        // The byte past width characters from start, and the last break
        // opportunity before it.
        std::size_t at = start;
        std::size_t characters = 0;
        std::size_t lastBreak = std::string::npos;  // the byte after the breaking character
        while (at < line.size() && characters < width) {
            const char c = line[at];
            do {
                ++at;
            } while (at < line.size() && continuesCharacter(line[at]));
            ++characters;
            if (breaksAfter(c)) lastBreak = at;
        }
        if (at >= line.size()) return result + line.substr(start);
        // A blank just past the width breaks a line that is full.
        if (isBlank(line[at])) lastBreak = at + 1;
        const std::size_t end = lastBreak != std::string::npos ? lastBreak : at;
        std::string piece = line.substr(start, end - start);
        // A blank where the line breaks gives way to the break.
        if (lastBreak != std::string::npos && isBlank(piece.back())) piece.pop_back();
        result += piece + "\n";
        start = end;
    }
}

}  // namespace

std::string brokenIntoLines(const std::string& text, std::size_t width) {
    std::string result;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        result += brokenLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start), width);
        if (end == std::string::npos) return result;
        result += '\n';
        start = end + 1;
    }
}

}  // namespace sfx
