// mksfx's questions to Win32, through the W calls and the long form of
// names (file_system/win32/long_path.h), so that folders deeper than
// MAX_PATH are read too.  Windows files carry no permission bits: files
// are 0644 and folders 0755, as an archive made on Unix would have them.
#include "front_end/mksfx/builder_platform.h"

#include "file_system/crypto.h"
#include "file_system/file_time.h"
#include "file_system/platform.h"
#include "file_system/win32/long_path.h"
#include "file_system/win32/wide_text.h"

#include <algorithm>
#include <string>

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

bool localTime(std::int64_t seconds, io::platform::dos::Fields& time) {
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

namespace sfx::platform {

namespace {

HANDLE openConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

void writeConsole(HANDLE console, const std::wstring& text) {
    DWORD wrote = 0;
    WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
}

// Reads the line's characters from the console until its line feed into
// typed, at most limit of them; false when an interrupt ended it.
bool readLine(HANDLE input, std::wstring& typed, std::size_t limit) {
    wchar_t chunk[256];
    for (;;) {
        DWORD got = 0;
        const bool read = ReadConsoleW(input, chunk, 256, &got, nullptr) != 0;
        if (io::platform::interrupted()) {
            io::platform::wipeBytes(chunk, sizeof chunk);
            return false;
        }
        bool ended = !read || got == 0;
        for (DWORD i = 0; i < got && !ended; ++i) {
            if (chunk[i] == L'\n') {
                ended = true;
            } else if (typed.size() < limit) {
                typed += chunk[i];
            }
        }
        io::platform::wipeBytes(chunk, sizeof chunk);
        if (ended) return true;
    }
}

}  // namespace

// Format notes: CONIN$ and CONOUT$ are the console itself, also when the
// standard handles are redirected.  The console's line editing stays on;
// only its echo goes.  The text arrives as UTF-16 and leaves as UTF-8.
HiddenLine readHiddenLine(const std::string& prompt, std::size_t longest, morva5::WipedString& line) {
    const HANDLE input = openConsole(L"CONIN$");
    if (input == INVALID_HANDLE_VALUE) return HiddenLine::noTerminal;
    DWORD saved = 0;
    if (!GetConsoleMode(input, &saved)) {
        CloseHandle(input);
        return HiddenLine::noTerminal;
    }
    const HANDLE output = openConsole(L"CONOUT$");
    SetConsoleMode(input, (saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    if (output != INVALID_HANDLE_VALUE) writeConsole(output, io::platform::win32::toWide(prompt));
    // Room for every character kept from the start: a string that grew
    // would leave copies of the password in the blocks it let go of.
    std::wstring typed;
    typed.reserve(longest + 2);
    const bool read = readLine(input, typed, longest + 1);
    SetConsoleMode(input, saved);
    if (output != INVALID_HANDLE_VALUE) {
        writeConsole(output, L"\r\n");
        CloseHandle(output);
    }
    CloseHandle(input);
    if (!typed.empty() && typed.back() == L'\r') typed.pop_back();
    if (read) {
        std::string utf8 = io::platform::win32::fromWide(typed);
        line.assign(utf8.data(), std::min(utf8.size(), longest + 1));
        io::platform::wipeBytes(utf8.data(), utf8.size());
    }
    io::platform::wipeBytes(typed.data(), typed.capacity() * sizeof(wchar_t));
    return read ? HiddenLine::read : HiddenLine::interrupted;
}

}  // namespace sfx::platform
