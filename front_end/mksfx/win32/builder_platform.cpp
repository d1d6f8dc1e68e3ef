// mksfx's questions to Win32, through the W calls and the long form of
// names (file_system/win32/long_path.h), so that folders deeper than
// MAX_PATH are read too.  Windows files carry no permission bits: files
// are 0644 and folders 0755, as an archive made on Unix would have them.
#include "front_end/mksfx/builder_platform.h"

#include "file_system/file_time.h"
#include "file_system/win32/long_path.h"
#include "file_system/win32/wide_text.h"

#include <windows.h>

namespace sfx::platform {

namespace {

constexpr std::uint32_t kFileMode = 0644;
constexpr std::uint32_t kFolderMode = 0755;

// A file time as seconds since 1970, rounded down (also before 1970).
std::int64_t secondsOf(const FILETIME& time) {
    const auto ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(time.dwHighDateTime) << 32 |
                                                 time.dwLowDateTime);
    const auto perSecond = static_cast<std::int64_t>(io::kFileTimeTicksPerSecond);
    const std::int64_t since1970 = ticks - static_cast<std::int64_t>(io::kFileTimeOf1970);
    return since1970 / perSecond - (since1970 % perSecond < 0 ? 1 : 0);
}

NodeStatus statusOf(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& modified) {
    NodeStatus status;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.kind = folder ? NodeKind::folder : NodeKind::file;
    status.mode = folder ? kFolderMode : kFileMode;
    status.size = folder ? 0 : static_cast<std::uint64_t>(sizeHigh) << 32 | sizeLow;
    status.modified = secondsOf(modified);
    return status;
}

// Opened for its attributes alone, links followed; folders too.
HANDLE openNode(const std::string& name) {
    return CreateFileW(io::platform::win32::systemName(name).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool nodeInformation(const std::string& name, BY_HANDLE_FILE_INFORMATION& information) {
    const HANDLE node = openNode(name);
    if (node == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(node, &information) != 0;
    const DWORD reason = GetLastError();
    CloseHandle(node);
    SetLastError(reason);
    return known;
}

// Symbolic links and junctions lead elsewhere; other reparse points (a
// cloud file's placeholder, a deduplicated file) are the file itself.
bool isLink(const WIN32_FIND_DATAW& found) {
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

}  // namespace

bool nodeStatus(const std::string& name, NodeStatus& status) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!nodeInformation(name, information)) return false;
    status = statusOf(information.dwFileAttributes, information.nFileSizeHigh, information.nFileSizeLow,
                      information.ftLastWriteTime);
    return true;
}

bool listFolder(const std::string& folder, std::vector<ListedNode>& nodes) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(io::platform::win32::systemName(folder + "\\*").c_str(), FindExInfoBasic,
                                           &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return false;
    nodes.clear();
    do {
        const std::wstring wide = found.cFileName;
        if (wide == L"." || wide == L"..") continue;
        const std::string name = io::platform::win32::fromWide(wide);
        NodeStatus status = statusOf(found.dwFileAttributes, found.nFileSizeHigh, found.nFileSizeLow,
                                     found.ftLastWriteTime);
        if (isLink(found)) status.kind = NodeKind::link;
        nodes.push_back({name, io::platform::win32::toWide(name) == wide, status});
    } while (FindNextFileW(search, &found));
    const DWORD reason = GetLastError();
    FindClose(search);
    SetLastError(reason);
    return reason == ERROR_NO_MORE_FILES;
}

bool sameNode(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return nodeInformation(a, first) && nodeInformation(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool localTime(std::int64_t seconds, CalendarTime& time) {
    const std::int64_t ticks = (seconds + static_cast<std::int64_t>(io::kSecondsFrom1601To1970)) *
                               static_cast<std::int64_t>(io::kFileTimeTicksPerSecond);
    if (ticks < 0) return false;
    FILETIME moment;
    moment.dwLowDateTime = static_cast<DWORD>(ticks);
    moment.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    SYSTEMTIME utc, local;
    // The time zone's rules for that moment's year, as localtime applies them.
    if (!FileTimeToSystemTime(&moment, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return false;
    time = {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
    return true;
}

bool errorIsTerminal() {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace sfx::platform
