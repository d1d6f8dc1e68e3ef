#include "front_end/sfx_stub/licence_dialog.h"

#include "engine/exceptions.h"
#include "file_system/platform.h"
#include "front_end/sfx_stub/posix/console.h"

// The console stand-in: the licence printed whole on standard error, then
// a y/N question; anything but yes declines.
void LicenceDialog::ask(const std::string&, const std::string& licence) {
    const bool endsLine = !licence.empty() && licence.back() == '\n';
    io::platform::writeText(io::platform::TextStream::error, licence + (endsLine ? "\n" : "\n\n"));
    if (!sfx::console::askYes("Do you accept the licence? [y/N] ")) throw vellox5::exception::Evacuation("");
}
