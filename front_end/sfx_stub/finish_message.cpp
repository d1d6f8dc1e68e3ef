/*
 * Words the closing message; only a count of 1 takes the singular, so 0 gives "0 files".
 */
#include "front_end/sfx_stub/finish_message.h"

std::string FinishMessage::text(std::uint64_t files, const std::string& folder) {
    return std::to_string(files) + (files == 1 ? " file" : " files") + " extracted to " + folder;
}
