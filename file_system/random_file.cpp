#include "file_system/random_file.h"

#include "engine/exceptions.h"

namespace io::random {

void File::resize(std::uint64_t size) {
    if (!isOpen()) return;
    std::uint64_t position = tell();
    seek(size);
    if (!platform::setEndOfFile(handle_)) {
        // Leave the position where the caller had it before reporting.
        platform::setFilePosition(handle_, position);
        throw Exception("io::random::File::resize() cannot resize " + name_);
    }
    seek(position);
}

std::uint32_t File::readAt(std::uint64_t position, void* buffer, std::uint32_t count) {
    if (count == 0) return 0;
    std::uint32_t done = 0;
    if (!isOpen() || buffer == nullptr || !platform::readFileAt(handle_, buffer, count, position, done)) {
        throw InputException("io::File::read() cannot read from " + name_);
    }
    return done;
}

void File::seek(std::uint64_t position) {
    if (!isOpen()) return;
    if (!platform::setFilePosition(handle_, position)) {
        throw Exception("io::random::File::seek() cannot set the position of " + name_);
    }
}

}  // namespace io::random
