// The Windows stub's side of the start-up flow.
#include "front_end/sfx_stub/destination_record.h"
#include "front_end/sfx_stub/destination_setting.h"
#include "front_end/sfx_stub/jobs_record.h"
#include "front_end/sfx_stub/self_extractor.h"

#include "file_system/platform.h"
#include "file_system/win32/wide_text.h"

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

// No owner window, only an OK button.
void showFailure(const std::string& text) {
    using io::platform::win32::toWide;
    MessageBoxW(nullptr, toWide(text).c_str(), toWide(kFailureCaption).c_str(), MB_OK);
}

}  // namespace sfx
