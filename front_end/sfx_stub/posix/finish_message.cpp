#include "front_end/sfx_stub/finish_message.h"

#include "file_system/platform.h"

// The console stand-in: the message, one line on standard error.
void FinishMessage::show(const std::string&, std::uint64_t files, const std::string& folder) {
    io::platform::writeText(io::platform::TextStream::error, text(files, folder) + "\n");
}
