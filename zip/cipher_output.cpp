#include "zip/cipher_output.h"

#include <cstring>
#include <memory>

#include "zip/cipher.h"

namespace stream {

void CipherOutput::write(const std::uint8_t* data, std::uint32_t length) {
    if (data == nullptr || length == 0) return;
    auto copy = std::make_unique<std::uint8_t[]>(length);
    std::memcpy(copy.get(), data, length);
    cipher_->encrypt(copy.get(), length);
    FilterOutput::write(copy.get(), length);
}

void CipherOutput::write(std::uint8_t byte) {
    cipher_->encrypt(&byte, 1);
    FilterOutput::write(byte);
}

void CipherOutput::fill(std::uint64_t count, std::uint8_t value) {
    for (std::uint64_t i = 0; i < count; ++i) write(value);
}

std::uint64_t CipherOutput::copy(Input& source, std::uint64_t count) {
    return Output::copy(source, count);
}

void CipherOutput::resize(std::uint64_t newSize) { Output::resize(newSize); }

}  // namespace stream
