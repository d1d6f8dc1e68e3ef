#include "front_end/sfx_stub/destination_dialog.h"

#include "engine/exceptions.h"
#include "file_system/platform.h"
#include "front_end/sfx_stub/posix/console.h"

// The console stand-in: "Extract to:" with the proposal in brackets; an
// empty line keeps it, the end of the input or Ctrl-C is Cancel.  Longer
// answers than the longest path are cut there.
std::string DestinationDialog::ask(const std::string& initialFolder, const std::string&) {
    if (!sfx::console::stepShown(sfx::kDestinationStep)) return initialFolder;
    std::optional<std::string> answer =
        sfx::console::ask("Extract to: [" + initialFolder + "] ", io::platform::kLongestPath);
    if (!answer) throw vellox5::exception::Evacuation("");
    return answer->empty() ? initialFolder : *answer;
}
