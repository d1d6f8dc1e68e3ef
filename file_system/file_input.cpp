#include "file_system/file_input.h"

namespace stream {

std::uint32_t FileInput::read(std::uint8_t* buffer, std::uint32_t length) {
    if (buffer == nullptr || length == 0) return 0;
    return file_->read(buffer, length);
}

std::int32_t FileInput::read() {
    std::uint8_t byte = 0;
    return file_->read(&byte, 1) == 1 ? byte : -1;
}

}  // namespace stream
