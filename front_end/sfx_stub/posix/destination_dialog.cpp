#include "front_end/sfx_stub/destination_dialog.h"

#include "engine/exceptions.h"
#include "file_system/platform.h"
#include "front_end/sfx_stub/posix/console.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// A leading ~ alone or before a slash is the home folder, $HOME, as a shell
// reads it; ~name, and a ~ anywhere else, stay as they are.  Nothing when
// the folder needs $HOME and it is not set (or empty).
std::optional<std::string> withHomeFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '~' || (folder.size() > 1 && folder[1] != '/')) return folder;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return std::nullopt;
    return home + folder.substr(1);
}

}  // namespace

// The console stand-in: "Extract to:" with the proposal in brackets; an
// empty line keeps it, the end of the input or Ctrl-C is Cancel.  Longer
// answers than the longest path are cut there.  A ~ that cannot be
// expanded is said so, and the question asked again.
std::string DestinationDialog::ask(const std::string& initialFolder, const std::string&) {
    if (!sfx::console::stepShown(sfx::kDestinationStep)) return initialFolder;
    for (;;) {
        std::optional<std::string> answer =
            sfx::console::ask("Extract to: [" + initialFolder + "] ", io::platform::kLongestPath);
        if (!answer) throw vellox5::exception::Evacuation("");
        if (answer->empty()) return initialFolder;
        if (std::optional<std::string> folder = withHomeFolder(*answer)) return *folder;
        std::fputs("~ stands for the home folder, but HOME is not set: type the folder in full.\n", stderr);
    }
}
