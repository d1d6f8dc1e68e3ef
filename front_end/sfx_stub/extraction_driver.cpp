#include "front_end/sfx_stub/extraction_driver.h"

#include "file_system/platform.h"
#include "front_end/locator/marked_executable_parser.h"
#include "front_end/sfx_stub/command_line.h"
#include "front_end/sfx_stub/password_dialog.h"
#include "front_end/sfx_stub/progress_window.h"
#include "front_end/sfx_stub/run_log.h"

#include <cstring>
#include <vector>

namespace {

bool onTotal(std::uint32_t total, void*) {
    ProgressWindow::start(total);
    return true;
}

// progress: moves the bar and lets the progress window see its messages,
// which is where a click on Cancel is noticed.
bool onProgress(std::uint32_t done, void*) { return ProgressWindow::step(done); }

// The components of an entry's name, '\' taken as '/' and the empty and
// "." components left out, as extraction leaves them out.
std::vector<std::string> componentsOf(const std::string& name) {
    std::vector<std::string> components(1);
    for (char c : name) {
        if (c == '/' || c == '\\') {
            components.emplace_back();
        } else {
            components.back() += c;
        }
    }
    std::erase_if(components, [](const std::string& component) { return component.empty() || component == "."; });
    return components;
}

}  // namespace

// decodeStarting: hands over the destination and, for an archive with
// encrypted entries, the password (asked even in quiet mode).  The unpacker
// keeps its own wiped copy, so the dialog's plain one goes at once.
bool ExtractionDriver::onDecodeStart(void* driver) {
    ExtractionDriver& self = *static_cast<ExtractionDriver*>(driver);
    self.unpacker_.setDestination(self.destination_);
    if (self.unpacker_.archive().encrypted) {
        switch (self.passwordSource_) {
        case PasswordSource::dialog: {
            PasswordDialog::ask(self.title_);
            const char* password = PasswordDialog::password();
            self.unpacker_.setPassword(morva5::WipedString(password, std::strlen(password)));
            PasswordDialog::wipe();
            break;
        }
        case PasswordSource::standardInput:
            self.unpacker_.setPassword(morva5::readPasswordLine(io::platform::standardInput()));
            break;
        case PasswordSource::none:
            throw vellox5::exception::BadArgument(std::string("a password is needed: ") + sfx::kPasswordSwitch +
                                                  " reads it from standard input");
        }
    }
    return !ProgressWindow::cancelled();
}

// fileStarting: shows the output path of the entry about to be written.
bool ExtractionDriver::onFileStart(std::uint32_t, void* driver) {
    if (ProgressWindow::cancelled()) return false;
    ExtractionDriver& self = *static_cast<ExtractionDriver*>(driver);
    const morva5::FileInfo& file = self.unpacker_.file();
    self.startedEntry_ = file.entryName;
    self.startedPath_ = file.name;
    ProgressWindow::showName(file.name);
    return true;
}

// outputNameChanged: the file (or folder) got another name than the one
// asked for; the one of a file counts from now on.
bool ExtractionDriver::onNameChanged(const char* path, void* driver) {
    static_cast<ExtractionDriver*>(driver)->startedPath_ = path;
    return true;
}

void ExtractionDriver::setOverwrite(sfx::OverwritePolicy policy) {
    switch (policy) {
    case sfx::OverwritePolicy::never:
        unpacker_.setOverwrite(morva5::OverwritePolicy::never);
        break;
    case sfx::OverwritePolicy::replace:
        unpacker_.setOverwrite(morva5::OverwritePolicy::replace);
        break;
    case sfx::OverwritePolicy::newer:
        unpacker_.setOverwrite(morva5::OverwritePolicy::newer);
        break;
    }
}

// fileFinished: a file made, replaced, or kept as it was (newer).
bool ExtractionDriver::onFileFinished(void* driver) {
    ExtractionDriver& self = *static_cast<ExtractionDriver*>(driver);
    const morva5::ExistingFile existing = self.unpacker_.file().existing;
    if (existing != morva5::ExistingFile::kept) ++self.filesMade_;
    if (self.log_ != nullptr) {
        const char* what = existing == morva5::ExistingFile::replaced ? "replaced "
                           : existing == morva5::ExistingFile::kept   ? "skipped "
                                                                      : "made ";
        self.log_->line(what + self.startedPath_);
    }
    if (!self.programEntry_.empty() && componentsOf(self.startedEntry_) == componentsOf(self.programEntry_))
        self.programPath_ = self.startedPath_;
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
    events.outputNameChanged.add(onNameChanged, this);
    events.fileFinished.add(onFileFinished, this);

    unpacker_.open(modulePath_);
    // open resets the start offset, so it is set afterwards.
    unpacker_.archive().startOffset = archiveStart;
    if (!quiet_) ProgressWindow::create(title_);
    try {
        unpacker_.decode();
    } catch (const un::exception&) {
        ProgressWindow::destroy();
        throw;
    }
    ProgressWindow::destroy();
    unpacker_.close();
}
