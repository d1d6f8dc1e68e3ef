#include "zip/cipher_output.h"

#include <cstring>
#include <memory>

#include "zip/cipher.h"

namespace stream {

void CipherOutput::write(const std::uint8_t* data, std::uint32_t length) {
    if (data == nullptr || length == 0) return;
    // Enciphered in a copy, since the caller's bytes stay as they are; a
    // usual block fits on the stack.
    std::uint8_t small[4096];
    std::unique_ptr<std::uint8_t[]> large;
    std::uint8_t* copy = small;
    if (length > sizeof small) {
        large = std::make_unique<std::uint8_t[]>(length);
        copy = large.get();
    }
    std::memcpy(copy, data, length);
    cipher_->encrypt(copy, length);
    FilterOutput::write(copy, length);
}

void CipherOutput::write(std::uint8_t byte) {
    cipher_->encrypt(&byte, 1);
    FilterOutput::write(byte);
}

// The filter base would pass the fill to the inner output unenciphered; the
// plain output's fill writes each byte through this stream.
void CipherOutput::fill(std::uint64_t count, std::uint8_t value) { Output::fill(count, value); }

std::uint64_t CipherOutput::copy(Input& source, std::uint64_t count) {
    return Output::copy(source, count);
}

void CipherOutput::resize(std::uint64_t newSize) { Output::resize(newSize); }

}  // namespace stream
