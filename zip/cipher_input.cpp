#include "zip/cipher_input.h"

#include <algorithm>

#include "zip/cipher.h"

namespace stream {

std::uint32_t CipherInput::read(std::uint8_t* buffer, std::uint32_t length) {
    std::uint32_t got = FilterInput::read(buffer, length);
    if (got > 0) cipher_->decrypt(buffer, got);
    return got;
}

std::int32_t CipherInput::read() {
    std::int32_t byte = FilterInput::read();
    if (byte < 0) return byte;
    auto plain = static_cast<std::uint8_t>(byte);
    cipher_->decrypt(&plain, 1);
    return plain;
}

std::uint64_t CipherInput::skip(std::uint64_t count) {
    // The filter base would pass the skip to the inner input, and the key
    // would fall behind: skipped bytes are deciphered too, a block at a time.
    std::uint8_t scratch[4096];
    std::uint64_t passed = 0;
    while (passed < count) {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - passed, sizeof scratch));
        const std::uint32_t got = read(scratch, want);
        passed += got;
        if (got < want) break;
    }
    return passed;
}

std::uint64_t CipherInput::copy(Output& target, std::uint64_t count) {
    return Input::copy(target, count);
}

}  // namespace stream
