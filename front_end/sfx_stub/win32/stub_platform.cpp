// The Windows stub's side of the start-up flow.
#include "front_end/sfx_stub/destination_record.h"
#include "front_end/sfx_stub/destination_setting.h"
#include "front_end/sfx_stub/jobs_record.h"
#include "front_end/sfx_stub/self_extractor.h"
#include "front_end/sfx_stub/settings_record.h"

#include "file_system/platform.h"
#include "front_end/sfx_stub/win32/message_box.h"

#include <windows.h>

namespace sfx {

namespace {

std::span<const std::uint8_t> dataResource(const char* name) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (!io::platform::findDataResource(name, data, size)) return {};
    return {data, size};
}

}  // namespace

DestinationRecords builtInDestinationRecords() {
    return {dataResource(kUtf8DestinationResource), dataResource(kDestinationResource)};
}

unsigned builtInJobs() {
    const std::span<const std::uint8_t> record = dataResource(kJobsResource);
    return record.size() > kJobsOffset ? record[kJobsOffset] : kJobsForEveryProcessor;
}

PackageSettings builtInPackageSettings() { return readSettingsRecord(dataResource(kSettingsResource)); }

// A silent run shows no window: the failure goes to standard error, when
// the stub was given one.
void showFailure(const std::string& caption, const std::string& text, bool silent) {
    if (silent) {
        io::platform::writeText(io::platform::TextStream::error, text + "\n");
    } else {
        win32::messageBox(caption, text, MB_ICONERROR);
    }
}

// A program started from Explorer has no standard streams: a message box
// stands in for them.
void showUsage(const std::string& caption, const std::string& text, bool asError, bool silent) {
    const io::platform::TextStream stream = asError ? io::platform::TextStream::error : io::platform::TextStream::output;
    if (!io::platform::writeText(stream, text) && !silent)
        win32::messageBox(caption, text, asError ? MB_ICONERROR : MB_ICONINFORMATION);
}

std::string usage(const std::string& program) { return windowsUsage(program); }

}  // namespace sfx
