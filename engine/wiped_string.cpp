#include "engine/wiped_string.h"

#include <algorithm>
#include <utility>

#include "engine/exceptions.h"

namespace morva5 {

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
    // Through a volatile pointer so that the stores are not dropped as dead
    // writes to memory about to be freed.  The whole capacity is covered:
    // a shorter text may have left characters of a longer one behind.
    volatile char* p = text_.data();
    const std::size_t capacity = text_.capacity();
    for (std::size_t i = 0; i < capacity; ++i) p[i] = 0;
    text_.clear();
}

}  // namespace morva5
