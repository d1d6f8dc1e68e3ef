#include "front_end/sfx_stub/confirmation_dialog.h"

#include "engine/exceptions.h"
#include "front_end/sfx_stub/posix/console.h"

// The console stand-in: the same question, answered y or n; anything but
// yes (an empty line, the end of the input, Ctrl-C) is Cancel.
void ConfirmationDialog::ask() {
    if (!sfx::console::stepShown(sfx::kConfirmationStep)) return;
    std::optional<std::string> answer = sfx::console::ask(
        "This is a self-extracting Zip archive. Do you wish to continue and extract files? [y/N] ", 16);
    if (!answer || (*answer != "y" && *answer != "Y" && *answer != "yes" && *answer != "Yes"))
        throw vellox5::exception::Evacuation("");
}
