#include "front_end/sfx_stub/self_extractor.h"

#include "engine/exceptions.h"
#include "file_system/path.h"
#include "file_system/platform.h"
#include "front_end/sfx_stub/confirmation_dialog.h"
#include "front_end/sfx_stub/destination_dialog.h"
#include "front_end/sfx_stub/destination_setting.h"
#include "front_end/sfx_stub/extraction_driver.h"
#include "front_end/sfx_stub/finish_message.h"
#include "front_end/sfx_stub/licence_dialog.h"
#include "front_end/sfx_stub/program_launcher.h"
#include "front_end/sfx_stub/run_log.h"
#include "front_end/sfx_stub/temporary_folder.h"

#include <memory>

namespace sfx {
namespace {

// The file name of the running program, for its usage.
std::string programName() {
    std::string path;
    if (!io::platform::moduleFileName(path)) return "sfx-stub";
    const std::size_t separator = path.find_last_of({io::platform::kSeparator, io::platform::kAlternateSeparator});
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The caption of every window: the package's title, else the stub's own.
// A settings record that cannot be read is told about by the run itself.
std::string captionOf(const PackageSettings& settings) {
    return settings.title.empty() ? kFailureCaption : settings.title;
}

std::string readableCaption() {
    try {
        return captionOf(builtInPackageSettings());
    } catch (const un::exception&) {
        return kFailureCaption;
    }
}

// One run with a usable command line: the questions, the extraction, the
// program, and the log of it all.
class Run {
public:
    explicit Run(const CommandLine& line) : line_(line), quiet_(line.quiet || line.silent) {}

    // Runs and returns the exit code; the temporary folder, if any, is
    // gone by then.
    int exitCode();

private:
    // Up to the program's end; returns the exit code.
    int extractAndRun();
    // The folder to extract into, made or asked for.
    std::string destination(const std::string& modulePath, bool temporary);
    int startProgram(const std::string& path, const RunCommand& command, const std::string& folder);
    void report(const un::exception& failure);
    void log(const std::string& line) {
        if (log_) log_->line(line);
    }

    const CommandLine& line_;
    const bool quiet_;                                   // no confirmation, destination or progress window
    PackageSettings settings_;                           // the package's, once read
    std::string caption_ = kFailureCaption;              // of the failure's message box
    std::unique_ptr<RunLog> log_;                        // the command line's log, or none
    std::unique_ptr<TemporaryFolder> temporaryFolder_;   // temporary mode's folder, or none
    std::string failedEntry_;  // set when a failure came at an entry, for the message
};

int Run::exitCode() {
    int code;
    try {
        code = extractAndRun();
    } catch (const vellox5::exception::Evacuation&) {
        code = kExitCancelled;
    } catch (const un::exception& failure) {
        report(failure);
        code = kExitFailureShown;
    } catch (...) {
        code = kExitOtherFailure;
    }
    // Also after a failure or a Cancel: nothing of a temporary run stays.
    temporaryFolder_.reset();
    log("exit code " + std::to_string(code));
    return code;
}

int Run::extractAndRun() {
    if (!line_.log.empty()) log_ = std::make_unique<RunLog>(line_.log);
    settings_ = builtInPackageSettings();
    caption_ = captionOf(settings_);
    if (!quiet_) ConfirmationDialog::ask(settings_.title, settings_.text);
    if (!settings_.licence.empty() && !line_.accept) {
        if (line_.silent) {
            const std::string refusal = std::string("the licence is not accepted: ") + kAcceptSwitch + " accepts it";
            log(refusal);
            showFailure(caption_, refusal, true);
            throw vellox5::exception::Evacuation("");
        }
        LicenceDialog::ask(settings_.title, settings_.licence);
    }
    // Without its own name the stub cannot open itself: the locator then
    // reports the executable it cannot open.
    std::string modulePath;
    if (!io::platform::moduleFileName(modulePath)) modulePath.clear();
    const RunCommand command = splitRunCommand(settings_.run);
    // Temporary mode is there for the program alone.
    const bool temporary = settings_.temporaryMode && !command.program.empty();
    const std::string folder = destination(modulePath, temporary);

    ExtractionDriver driver(modulePath, folder, quiet_, builtInJobs());
    driver.setTitle(settings_.title);
    driver.setLog(log_.get());
    driver.setProgramEntry(command.program);
    driver.setOverwrite(settings_.overwrite);
    using Source = ExtractionDriver::PasswordSource;
    driver.setPasswordSource(line_.passwordFromInput ? Source::standardInput
                             : line_.silent          ? Source::none
                                                     : Source::dialog);
    try {
        driver.run();
    } catch (const un::exception&) {
        failedEntry_ = driver.failedEntry();
        throw;
    }
    if (settings_.finishMessage && !quiet_ && !temporary) FinishMessage::show(settings_.title, driver.filesMade(), folder);
    return command.program.empty() ? kExitDone : startProgram(driver.programPath(), command, folder);
}

// Format notes: a folder given on the command line is made with its
// parents before anything is extracted, so that one that cannot be made
// fails the run first.  The folder is used as the user left it (no
// separator removed).
std::string Run::destination(const std::string& modulePath, bool temporary) {
    if (temporary) {
        temporaryFolder_ = std::make_unique<TemporaryFolder>(log_.get());
        log("made " + temporaryFolder_->path());
        return temporaryFolder_->path();
    }
    if (!line_.destination.empty()) {
        if (!io::Path::isFolder(line_.destination)) {
            io::Path::createFolder(line_.destination);
            log("made " + line_.destination);
        }
        return line_.destination;
    }
    const std::string folder = DestinationSetting::folder(modulePath);
    return quiet_ ? folder : DestinationDialog::ask(folder, settings_.title);
}

int Run::startProgram(const std::string& path, const RunCommand& command, const std::string& folder) {
    // The entry was not extracted: nothing of this name may be run instead.
    if (path.empty()) throw un::exception("cannot start " + command.program + ": the archive made no such file", "Program");
    log("run " + path + (command.arguments.empty() ? "" : " " + command.arguments));
    return ProgramLauncher::run(path, command.arguments, folder);
}

// The catalogue's text and the system's reason, then where it came.
void Run::report(const un::exception& failure) {
    const std::string text = failure.text();
    log("failure: " + failure.module() + " exception: " + failure.message() + ".");
    if (!failure.reason().empty()) log("failure: " + failure.reason());
    if (!failedEntry_.empty()) log("failure: " + failedEntry_);
    showFailure(caption_, text + (failedEntry_.empty() ? "" : "\n" + failedEntry_), line_.silent);
}

}  // namespace

int runSelfExtractor(const CommandLine& line) {
    if (!line.error.empty()) {
        showUsage(readableCaption(), line.error + "\n\n" + usage(programName()), true, line.silent);
        return kExitOtherFailure;
    }
    if (line.usage) {
        showUsage(readableCaption(), usage(programName()), false, line.silent);
        return kExitDone;
    }
    return Run(line).exitCode();
}

}  // namespace sfx
