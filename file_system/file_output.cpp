#include "file_system/file_output.h"

#include <algorithm>

namespace stream {

void FileOutput::write(const std::string& text) {
    // Texts longer than a block length go in block-sized pieces.
    constexpr std::size_t kBlock = 0x80000000u;
    for (std::size_t at = 0; at < text.size(); at += kBlock) {
        std::size_t length = std::min(kBlock, text.size() - at);
        file_->write(text.data() + at, static_cast<std::uint32_t>(length));
    }
}

}  // namespace stream
