// The Linux stub's side of the start-up flow: the settings are fields of
// the settings record, messages go to the standard streams.
#include "front_end/sfx_stub/destination_setting.h"
#include "front_end/sfx_stub/self_extractor.h"

#include "file_system/platform.h"
#include "front_end/sfx_stub/posix/console.h"

namespace sfx {

DestinationRecords builtInDestinationRecords() { return {console::settings().destination, {}}; }

unsigned builtInJobs() { return console::settings().jobs; }

PackageSettings builtInPackageSettings() { return readSettingsRecord(console::settings().settings); }

// The caption leads the line, as a window's would stand above its text.
void showFailure(const std::string& caption, const std::string& text, bool) {
    io::platform::writeText(io::platform::TextStream::error, caption + ": " + text + "\n");
}

void showUsage(const std::string&, const std::string& text, bool asError, bool) {
    io::platform::writeText(asError ? io::platform::TextStream::error : io::platform::TextStream::output, text);
}

std::string usage(const std::string& program) { return posixUsage(program); }

}  // namespace sfx
