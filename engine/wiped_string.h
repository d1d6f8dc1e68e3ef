// morva5::WipedString: holds a secret (the archive password) and overwrites
// its characters with zeros before their storage is released or reused.
//
// std::string never shares its storage, so the characters wiped are always
// this object's own.  Copies made by a caller outside this class (a plain
// std::string passed in) are the caller's to wipe.
#pragma once

#include <cstddef>
#include <string>

#include "file_system/platform.h"

namespace morva5 {

// The longest password the front ends take, in bytes: the dialog's, the
// console's and a line of standard input.
inline constexpr std::size_t kLongestPassword = 4095;
// Refuses a longer one with a message that says so (cutting it would only
// end in "bad password"): vellox5::exception::BadArgument.
void checkPasswordLength(std::size_t bytes);

class WipedString;

// Reads one line from input (standard input, as a rule) as a password: its
// bytes up to the first line feed or the end of the input, a carriage
// return before the line feed dropped; an empty line is an empty password.
// The bytes are read one system call at a time into a buffer of this
// function that is wiped before it returns: no C library buffer, nor any
// byte beyond the line, ever holds them.  A line longer than
// kLongestPassword is refused as checkPasswordLength refuses it, as soon
// as its length is known; a read that fails ends the line.
WipedString readPasswordLine(io::platform::Handle input);

class WipedString {
public:
    WipedString() = default;
    explicit WipedString(const std::string& text) { assign(text.data(), text.size()); }
    WipedString(const char* data, std::size_t length) { assign(data, length); }
    WipedString(const WipedString& other) { assign(other.text_.data(), other.text_.size()); }
    WipedString& operator=(const WipedString& other);
    ~WipedString() { wipe(); }

    // Replaces the held text; the old characters are wiped first.
    void assign(const char* data, std::size_t length);
    // Wipes and empties.
    void clear() { wipe(); }

    const std::string& str() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

private:
    // A capacity beyond std::string's inline buffer, so that the text is
    // never kept inside an object that may be copied byte by byte.
    static constexpr std::size_t kHeapStorage = 32;

    // Zeros every character the storage can hold, then empties the text.
    void wipe();

    std::string text_;  // the secret; its whole capacity is wiped on release
};

}  // namespace morva5
