// io::raiseSystemFailure: an io exception for a system call that has just
// failed, carrying the system's reason.
#pragma once

#include <string>
#include <utility>

#include "engine/exceptions.h"
#include "file_system/platform.h"

namespace io {

// Raises Failure with the message what + name and the system's reason for
// the call that failed just before.  The reason is read first: building
// the message allocates, which may call the system and change it.  called
// is false where no call was made (a file that was not open): no reason.
template <typename Failure = Exception>
[[noreturn]] void raiseSystemFailure(const char* what, const std::string& name, bool called = true) {
    std::string reason = called ? platform::failureReason() : std::string();
    throw Failure(what + name, std::move(reason));
}

}  // namespace io
