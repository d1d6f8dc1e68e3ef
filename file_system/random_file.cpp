/*
 * Works on the handle inherited from the base file and turns failed platform calls into
 * exceptions; resizing borrows the current position, while positional reads pass their own offset.
 */
#include "file_system/random_file.h"

#include "engine/exceptions.h"
#include "file_system/system_failure.h"

namespace io::random {

void File::resize(std::uint64_t size) {
    if (!isOpen()) return;
    std::uint64_t position = tell();
    // The end is set at the current position: from position 100, a resize to 40 seeks to 40, cuts,
    // then returns to 100.
    seek(size);
    if (!platform::setEndOfFile(handle_)) {
        // Leave the position where the caller had it before reporting (and
        // the reason of the failure as it was).
        std::string reason = platform::failureReason();
        // Not seek(), whose own exception would displace the resize failure.
        platform::setFilePosition(handle_, position);
        throw Exception("io::random::File::resize() cannot resize " + name_, std::move(reason));
    }
    seek(position);
}

std::uint32_t File::readAt(std::uint64_t position, void* buffer, std::uint32_t count) {
    // Zero bytes succeed even when closed or with a null buffer.
    if (count == 0) return 0;
    std::uint32_t done = 0;
    const bool called = isOpen() && buffer != nullptr;
    if (!called || !platform::readFileAt(handle_, buffer, count, position, done)) {
        raiseSystemFailure<InputException>("io::File::read() cannot read from ", name_, called);
    }
    return done;
}

void File::seek(std::uint64_t position) {
    if (!isOpen()) return;
    if (!platform::setFilePosition(handle_, position)) {
        raiseSystemFailure("io::random::File::seek() cannot set the position of ", name_);
    }
}

}  // namespace io::random
