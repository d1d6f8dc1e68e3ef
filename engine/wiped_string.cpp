#include "engine/wiped_string.h"

#include <algorithm>
#include <utility>

#include "engine/exceptions.h"

namespace morva5 {

namespace {

// Through a volatile pointer, so that the stores are not dropped as dead
// writes to memory about to be freed or to go out of scope.
void zero(char* data, std::size_t size) {
    volatile char* p = data;
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace

void checkPasswordLength(std::size_t bytes) {
    if (bytes > kLongestPassword) {
        throw vellox5::exception::BadArgument("the password is longer than " + std::to_string(kLongestPassword) +
                                              " bytes");
    }
}

WipedString& WipedString::operator=(const WipedString& other) {
    if (this != &other) assign(other.text_.data(), other.text_.size());
    return *this;
}

// Format notes: std::string keeps up to 15 characters inside the object
// itself, and moving such a string copies them and leaves the source's
// copy where it was (a temporary's, on the stack).  The secret therefore
// always lives in heap storage, reserved before the characters arrive;
// moving heap storage hands the pointer over and copies no character.
void WipedString::assign(const char* data, std::size_t length) {
    // Build the new text first: data may point into our own storage.
    std::string replacement;
    replacement.reserve(std::max(length, kHeapStorage));
    replacement.assign(data, length);
    wipe();
    text_ = std::move(replacement);
}

void WipedString::wipe() {
    // The whole capacity: a shorter text may have left characters of a
    // longer one behind.
    zero(text_.data(), text_.capacity());
    text_.clear();
}

// Format notes: one byte a read, so that nothing past the line feed is
// taken from the input (a caller may read on), and a line that reaches
// kLongestPassword + 1 bytes is refused without reading the rest.
WipedString readPasswordLine(io::platform::Handle input) {
    char line[kLongestPassword + 1];
    std::size_t length = 0;
    for (;;) {
        char byte = 0;
        std::uint32_t got = 0;
        if (!io::platform::readFile(input, &byte, 1, got) || got == 0 || byte == '\n') break;
        if (length == sizeof line) {
            zero(line, sizeof line);
            checkPasswordLength(length + 1);
        }
        line[length++] = byte;
    }
    if (length != 0 && line[length - 1] == '\r') --length;
    if (length > kLongestPassword) {
        zero(line, sizeof line);
        checkPasswordLength(length);
    }
    WipedString password(line, length);
    zero(line, sizeof line);
    return password;
}

}  // namespace morva5
