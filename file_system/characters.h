// Walking a name character by character in the ANSI code page, which may
// be a double-byte code page: the second byte of a double-byte character is
// never taken for a separator, a dot or a forbidden character.
#pragma once

#include <cstddef>
#include <string>

#include "file_system/platform.h"

namespace io {

// The position of the character after the one at position.  A lead byte
// at the very end stands alone.
inline std::size_t nextCharacter(const std::string& text, std::size_t position) {
    bool pair = platform::isLeadByte(static_cast<unsigned char>(text[position])) &&
                position + 1 < text.size();
    return position + (pair ? 2 : 1);
}

// The position of the last single-byte character c at or after from, or
// npos.
inline std::size_t findLastCharacter(const std::string& text, char c, std::size_t from = 0) {
    std::size_t found = std::string::npos;
    for (std::size_t at = from; at < text.size(); at = nextCharacter(text, at)) {
        if (text[at] == c && nextCharacter(text, at) == at + 1) found = at;
    }
    return found;
}

}  // namespace io
