#include "front_end/sfx_stub/confirmation_dialog.h"

#include "engine/exceptions.h"
#include "front_end/sfx_stub/posix/console.h"

// The console stand-in: the same question (or the package's), answered y
// or n; anything but yes (an empty line, the end of the input, Ctrl-C) is
// Cancel.  A console shows no caption.
void ConfirmationDialog::ask(const std::string&, const std::string& text) {
    if (!sfx::console::stepShown(sfx::kConfirmationStep)) return;
    const std::string question =
        text.empty() ? "This is a self-extracting Zip archive. Do you wish to continue and extract files?" : text;
    if (!sfx::console::askYes(question + " [y/N] ")) throw vellox5::exception::Evacuation("");
}
