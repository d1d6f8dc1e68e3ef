#include "front_end/sfx_stub/destination_setting.h"

#include "file_system/platform.h"
#include "front_end/sfx_stub/destination_record.h"

#include <optional>

namespace {

// Drive letters, UNC names and the long and device forms exist only under
// Windows' naming rules.
constexpr bool kWindowsNames = io::platform::kSeparator == '\\';

bool isSeparator(char c) { return c == io::platform::kSeparator || c == io::platform::kAlternateSeparator; }

// The current folder, or nothing (the engine's own rule then decides).
std::string currentFolder() {
    std::string folder;
    return io::platform::currentFolder(folder) ? folder : std::string();
}

// The folder that holds the file at path: the path up to its last
// separator, that separator kept, so that C:\setup.exe gives C:\.
std::string folderHolding(const std::string& path) {
    std::size_t end = path.size();
    while (end != 0 && !isSeparator(path[end - 1])) --end;
    return path.substr(0, end);
}

// The folder a setting names, before its trailing separator is looked at.
std::string folderOf(const sfx::Destination& destination, const std::string& selfExtractor) {
    std::string folder;
    switch (destination.code) {
    case sfx::kWindowsFolder:
        return io::platform::windowsFolder(folder) ? folder : currentFolder();
    case sfx::kSystemFolder:
        return io::platform::systemFolder(folder) ? folder : currentFolder();
    case sfx::kTemporaryFolder:
        return io::platform::temporaryFolder(folder) ? folder : currentFolder();
    case sfx::kStoredPath:
        return destination.path.empty() ? folderHolding(selfExtractor) : destination.path;
    default:
        return currentFolder();
    }
}

// The setting in force, its path as UTF-8 text.  DESTINATION's path is
// converted before anything looks at its characters: in a double-byte code
// page the second byte of a character may be 0x5C, the backslash.
std::optional<sfx::Destination> settingOf(const DestinationRecords& records) {
    if (std::optional<sfx::Destination> utf8 = sfx::readUtf8Destination(records.utf8)) return utf8;
    std::optional<sfx::Destination> ansi = sfx::readAnsiDestination(records.ansi);
    if (!ansi) return std::nullopt;
    std::string path;
    if (!io::platform::ansiToUtf8(ansi->path, path)) return std::nullopt;
    ansi->path = path;
    return ansi;
}

}  // namespace

std::string DestinationSetting::folder(const std::string& selfExtractor) {
    return folder(sfx::builtInDestinationRecords(), selfExtractor);
}

std::string DestinationSetting::folder(const DestinationRecords& records, const std::string& selfExtractor) {
    const std::optional<sfx::Destination> setting = settingOf(records);
    return withoutTrailingSeparator(setting ? folderOf(*setting, selfExtractor) : currentFolder());
}

std::string DestinationSetting::withoutTrailingSeparator(const std::string& folder) {
    if (folder.empty() || !isSeparator(folder.back())) return folder;
    const std::string rest = folder.substr(0, folder.size() - 1);
    if (rest.empty()) return folder;
    if (kWindowsNames) {
        const bool doubleStart = folder.size() >= 2 && isSeparator(folder[0]) && isSeparator(folder[1]);
        // \\?\... and \\.\...
        if (doubleStart && folder.size() >= 4 && (folder[2] == '?' || folder[2] == '.') && isSeparator(folder[3]))
            return folder;
        // C:\ (the drive's root; C: alone is the drive's current folder).
        if (rest.size() == 2 && rest[1] == ':') return folder;
        // \\server\ names no folder; \\server\share\ names the share.
        if (doubleStart) {
            std::size_t at = 2;
            while (at < rest.size() && !isSeparator(rest[at])) ++at;
            if (at >= rest.size()) return folder;
        }
    }
    return rest;
}
