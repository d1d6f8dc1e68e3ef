#include "front_end/sfx_stub/destination_setting.h"

#include "file_system/platform.h"
#include "front_end/sfx_stub/destination_record.h"
#include "front_end/sfx_stub/self_extractor.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Keeps at most 259 characters, so the result always fits the buffer.
void take(char* folder, const std::string& text) {
    const std::size_t length = std::min<std::size_t>(text.size(), DestinationSetting::kFolderSize - 1);
    std::memcpy(folder, text.data(), length);
    folder[length] = '\0';
}

// The system's folder for a code, or nothing when it cannot be told.
bool systemFolder(std::uint8_t code, std::string& folder) {
    switch (code) {
    case sfx::kWindowsFolder:
        return io::platform::windowsFolder(folder);
    case sfx::kSystemFolder:
        return io::platform::systemFolder(folder);
    case sfx::kTemporaryFolder:
        return io::platform::temporaryFolder(folder);
    default:
        return false;
    }
}

}  // namespace

// Format notes: the setting may be shorter than the 260 bytes the stubs
// carry (a hand-made resource); the path is read only up to its end and to
// 259 characters.  Afterwards one trailing separator goes: C:\TEMP\ becomes
// C:\TEMP and a drive root C:\ becomes the drive-relative C:.  On POSIX the
// root "/" stays, since the empty name would mean the archive's own folder.
const char* DestinationSetting::folder() {
    std::string folder;
    take(folder_, io::platform::currentFolder(folder) ? folder : "");
    const std::uint8_t* setting = nullptr;
    std::uint32_t size = 0;
    if (sfx::builtInDestination(setting, size) && size > sfx::kDestinationCodeOffset) {
        const std::uint8_t code = setting[sfx::kDestinationCodeOffset];
        if (code == sfx::kStoredPath) {
            const char* path = reinterpret_cast<const char*>(setting + sfx::kDestinationPathOffset);
            const std::size_t available = size - sfx::kDestinationPathOffset;
            std::size_t length = 0;
            while (length < available && length < sfx::kDestinationPathMaximum && path[length] != '\0') ++length;
            take(folder_, std::string(path, length));
        } else if (systemFolder(code, folder)) {
            take(folder_, folder);
        }
    }
    const std::size_t length = std::strlen(folder_);
    const bool posixRoot = io::platform::kSeparator == '/' && length == 1;
    if (length != 0 && folder_[length - 1] == io::platform::kSeparator && !posixRoot) folder_[length - 1] = '\0';
    return folder_;
}
