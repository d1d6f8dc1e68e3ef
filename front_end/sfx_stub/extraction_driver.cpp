#include "front_end/sfx_stub/extraction_driver.h"

#include "engine/unpacker.h"
#include "front_end/locator/marked_executable_parser.h"
#include "front_end/sfx_stub/password_dialog.h"
#include "front_end/sfx_stub/progress_window.h"

#include <cstring>

namespace {

// Constructed before the entry point runs, destroyed at process exit.
morva5::Unpacker theUnpacker;
char destinationBuffer[ExtractionDriver::kDestinationSize];

morva5::Unpacker& unpackerOf(void* userData) { return *static_cast<morva5::Unpacker*>(userData); }

// decodeStarting: hands over the destination and, for an archive with
// encrypted entries, the password (asked even in quiet mode).  The unpacker
// keeps its own wiped copy, so the dialog's plain one goes at once.
bool onDecodeStart(void* userData) {
    morva5::Unpacker& unpacker = unpackerOf(userData);
    unpacker.setDestination(destinationBuffer);
    if (unpacker.archive().encrypted) {
        PasswordDialog::ask();
        const char* password = PasswordDialog::password();
        unpacker.setPassword(morva5::WipedString(password, std::strlen(password)));
        PasswordDialog::wipe();
    }
    return !ProgressWindow::cancelled();
}

// fileStarting: shows the output path of the entry about to be written.
bool onFileStart(std::uint32_t, void* userData) {
    if (ProgressWindow::cancelled()) return false;
    ProgressWindow::showName(unpackerOf(userData).file().name.c_str());
    return true;
}

bool onTotal(std::uint32_t total, void*) {
    ProgressWindow::start(total);
    return true;
}

// progress: moves the bar and lets the progress window see its messages,
// which is where a click on Cancel is noticed.
bool onProgress(std::uint32_t done, void*) { return ProgressWindow::step(done); }

}  // namespace

morva5::Unpacker& ExtractionDriver::unpacker() { return theUnpacker; }
char* ExtractionDriver::destination() { return destinationBuffer; }

void ExtractionDriver::run() {
    std::uint32_t archiveStart;
    {
        MarkedExecutableParser parser(modulePath_);
        archiveStart = parser.archiveOffset();
        parser.close();
    }
    morva5::Events& events = theUnpacker.events();
    events.expansionTotal.add(onTotal, &theUnpacker);
    events.progress.add(onProgress, &theUnpacker);
    events.decodeStarting.add(onDecodeStart, &theUnpacker);
    events.fileStarting.add(onFileStart, &theUnpacker);

    theUnpacker.open(modulePath_);
    // open resets the start offset, so it is set afterwards.
    theUnpacker.archive().startOffset = archiveStart;
    if (!quiet_) ProgressWindow::create();
    try {
        theUnpacker.decode();
    } catch (const un::exception&) {
        ProgressWindow::destroy();
        throw;
    }
    ProgressWindow::destroy();
    theUnpacker.close();
}
