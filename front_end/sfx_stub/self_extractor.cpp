#include "front_end/sfx_stub/self_extractor.h"

#include "engine/exceptions.h"
#include "file_system/platform.h"
#include "front_end/sfx_stub/confirmation_dialog.h"
#include "front_end/sfx_stub/destination_dialog.h"
#include "front_end/sfx_stub/destination_setting.h"
#include "front_end/sfx_stub/extraction_driver.h"

#include <cstring>

namespace sfx {
namespace {

// failedEntry: set when a failure came at an entry, for the message.
void startUp(const char* commandLine, std::string& failedEntry) {
    const bool quiet = isQuietCommandLine(commandLine);
    if (!quiet) ConfirmationDialog::ask();
    // Without its own name the stub cannot open itself: the locator then
    // reports the executable it cannot open.
    std::string modulePath;
    if (!io::platform::moduleFileName(modulePath)) modulePath.clear();
    std::string destination = DestinationSetting::folder(modulePath);
    // The folder is used as the user left it (no separator removed).
    if (!quiet) destination = DestinationDialog::ask(destination);
    ExtractionDriver driver(modulePath, destination, quiet, builtInJobs());
    try {
        driver.run();
    } catch (const un::exception&) {
        failedEntry = driver.failedEntry();
        throw;
    }
}

}  // namespace

bool isQuietCommandLine(const char* commandLine) {
    return commandLine != nullptr && std::strcmp(commandLine, "-q") == 0;
}

int runSelfExtractor(const char* commandLine) {
    std::string failedEntry;
    try {
        startUp(commandLine, failedEntry);
        return kExitDone;
    } catch (const vellox5::exception::Evacuation&) {
        return kExitCancelled;
    } catch (const un::exception& failure) {
        // The catalogue's text and the system's reason, then where it came.
        showFailure(failure.text() + (failedEntry.empty() ? "" : "\n" + failedEntry));
        return kExitFailureShown;
    } catch (...) {
        return kExitOtherFailure;
    }
}

}  // namespace sfx
