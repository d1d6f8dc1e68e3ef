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

// Room for the longest Windows path (MAX_PATH), terminating zero included;
// a longer module name is left empty, and the locator then cannot open it.
constexpr std::size_t kModulePathSize = 260;
char modulePath[kModulePathSize];

void readModulePath() {
    std::string path;
    if (!io::platform::moduleFileName(path) || path.size() >= sizeof modulePath) path.clear();
    std::memcpy(modulePath, path.c_str(), path.size() + 1);
}

void copyFolder(char* target, const char* folder) {
    std::strncpy(target, folder, ExtractionDriver::kDestinationSize - 1);
    target[ExtractionDriver::kDestinationSize - 1] = '\0';
}

void startUp(const char* commandLine) {
    const bool quiet = isQuietCommandLine(commandLine);
    if (!quiet) ConfirmationDialog::ask();
    readModulePath();
    DestinationSetting setting;
    copyFolder(ExtractionDriver::destination(), setting.folder());
    if (!quiet) {
        // The folder is used as the user left it (no separator removed).
        DestinationDialog::ask(ExtractionDriver::destination());
        copyFolder(ExtractionDriver::destination(), DestinationDialog::folder());
    }
    ExtractionDriver driver(modulePath, quiet);
    driver.run();
}

}  // namespace

bool isQuietCommandLine(const char* commandLine) {
    return commandLine != nullptr && std::strcmp(commandLine, "-q") == 0;
}

int runSelfExtractor(const char* commandLine) {
    try {
        startUp(commandLine);
        return kExitDone;
    } catch (const vellox5::exception::Evacuation&) {
        return kExitCancelled;
    } catch (const un::exception& failure) {
        showFailure(failure.module() + " exception: " + failure.message() + ".");
        return kExitFailureShown;
    } catch (...) {
        return kExitOtherFailure;
    }
}

}  // namespace sfx
