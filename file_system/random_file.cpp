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

void File::seek(std::uint64_t position) {
    if (!isOpen()) return;
    if (!platform::setFilePosition(handle_, position)) {
        throw Exception("io::random::File::seek() cannot set the position of " + name_);
    }
}

}  // namespace io::random
