#include "front_end/sfx_stub/destination_dialog.h"

#include "engine/exceptions.h"
#include "front_end/sfx_stub/posix/console.h"

#include <cstring>

namespace {

char folderBuffer[DestinationDialog::kFolderSize];

void keep(const char* folder) {
    std::strncpy(folderBuffer, folder, sizeof folderBuffer - 1);
    folderBuffer[sizeof folderBuffer - 1] = '\0';
}

}  // namespace

// The console stand-in: "Extract to:" with the proposal in brackets; an
// empty line keeps it, the end of the input or Ctrl-C is Cancel.
void DestinationDialog::ask(const char* initialFolder) {
    keep(initialFolder);
    if (!sfx::console::stepShown(sfx::kDestinationStep)) return;
    std::optional<std::string> answer =
        sfx::console::ask(std::string("Extract to: [") + folderBuffer + "] ", kFolderSize - 1);
    if (!answer) throw vellox5::exception::Evacuation("");
    if (!answer->empty()) keep(answer->c_str());
}

const char* DestinationDialog::folder() { return folderBuffer; }
