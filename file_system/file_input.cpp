/*
 * Reads through readAt at position_, which moves on only by the bytes obtained.
 */
#include "file_system/file_input.h"

namespace stream {

std::uint32_t FileInput::read(std::uint8_t* buffer, std::uint32_t length) {
    if (buffer == nullptr || length == 0) return 0;
    const std::uint32_t got = file_->readAt(position_, buffer, length);
    position_ += got;
    return got;
}

std::int32_t FileInput::read() {
    std::uint8_t byte = 0;
    if (file_->readAt(position_, &byte, 1) != 1) return -1;
    ++position_;
    // Widened from unsigned, so 0xFF returns 255, distinct from -1.
    return byte;
}

}  // namespace stream
