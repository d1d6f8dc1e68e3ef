#include "front_end/sfx_stub/extraction_driver.h"

#include "front_end/locator/marked_executable_parser.h"
#include "front_end/sfx_stub/password_dialog.h"
#include "front_end/sfx_stub/progress_window.h"

#include <cstring>

namespace {

bool onTotal(std::uint32_t total, void*) {
    ProgressWindow::start(total);
    return true;
}

// progress: moves the bar and lets the progress window see its messages,
// which is where a click on Cancel is noticed.
bool onProgress(std::uint32_t done, void*) { return ProgressWindow::step(done); }

}  // namespace

// decodeStarting: hands over the destination and, for an archive with
// encrypted entries, the password (asked even in quiet mode).  The unpacker
// keeps its own wiped copy, so the dialog's plain one goes at once.
bool ExtractionDriver::onDecodeStart(void* driver) {
    ExtractionDriver& self = *static_cast<ExtractionDriver*>(driver);
    self.unpacker_.setDestination(self.destination_);
    if (self.unpacker_.archive().encrypted) {
        PasswordDialog::ask();
        const char* password = PasswordDialog::password();
        self.unpacker_.setPassword(morva5::WipedString(password, std::strlen(password)));
        PasswordDialog::wipe();
    }
    return !ProgressWindow::cancelled();
}

// fileStarting: shows the output path of the entry about to be written.
bool ExtractionDriver::onFileStart(std::uint32_t, void* driver) {
    if (ProgressWindow::cancelled()) return false;
    ProgressWindow::showName(static_cast<ExtractionDriver*>(driver)->unpacker_.file().name);
    return true;
}

void ExtractionDriver::run() {
    std::uint32_t archiveStart;
    {
        MarkedExecutableParser parser(modulePath_);
        archiveStart = parser.archiveOffset();
        parser.close();
    }
    morva5::Events& events = unpacker_.events();
    events.expansionTotal.add(onTotal, this);
    events.progress.add(onProgress, this);
    events.decodeStarting.add(onDecodeStart, this);
    events.fileStarting.add(onFileStart, this);

    unpacker_.open(modulePath_);
    // open resets the start offset, so it is set afterwards.
    unpacker_.archive().startOffset = archiveStart;
    if (!quiet_) ProgressWindow::create();
    try {
        unpacker_.decode();
    } catch (const un::exception&) {
        ProgressWindow::destroy();
        throw;
    }
    ProgressWindow::destroy();
    unpacker_.close();
}
