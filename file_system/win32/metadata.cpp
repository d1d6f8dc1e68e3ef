// File times and attributes over the Win32 API, with the C run-time
// library's status and time calls as the seconds-based fallbacks.
#include <windows.h>

#include <sys/stat.h>
#include <sys/utime.h>

#include "file_system/platform.h"
#include "file_system/win32/handles.h"
#include "file_system/win32/long_path.h"
#include "file_system/win32/wide_text.h"

namespace io::platform {

using win32::fromFileTime;
using win32::toFileTime;

namespace {

// Opens a file or a folder (backup semantics) for a time operation; others
// may go on reading and writing it meanwhile.
HANDLE openForTimes(const std::string& name, DWORD access) {
    return CreateFileW(win32::systemName(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::uint32_t attributes(const std::string& name) { return GetFileAttributesW(win32::systemName(name).c_str()); }

bool setAttributes(const std::string& name, std::uint32_t attributes) {
    return SetFileAttributesW(win32::systemName(name).c_str(), attributes) != 0;
}

std::uint32_t creationMask() { return 0; }

bool setPermissions(const std::string&, std::uint32_t) { return true; }

TimeQuery fileTime(const std::string& name, TimeKind kind, std::uint64_t& time) {
    HANDLE file = openForTimes(name, FILE_READ_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE) return TimeQuery::cannotOpen;
    FILETIME value{};
    BOOL ok = GetFileTime(file, kind == TimeKind::creation ? &value : nullptr,
                          kind == TimeKind::access ? &value : nullptr,
                          kind == TimeKind::modification ? &value : nullptr);
    CloseHandle(file);
    if (!ok) return TimeQuery::cannotQuery;
    time = fromFileTime(value);
    return TimeQuery::done;
}

bool setFileTime(const std::string& name, TimeKind kind, std::uint64_t time) {
    HANDLE file = openForTimes(name, FILE_WRITE_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME value = toFileTime(time);
    BOOL ok = SetFileTime(file, kind == TimeKind::creation ? &value : nullptr,
                          kind == TimeKind::access ? &value : nullptr,
                          kind == TimeKind::modification ? &value : nullptr);
    CloseHandle(file);
    return ok != 0;
}

bool statTime(const std::string& name, TimeKind kind, std::uint32_t& seconds) {
    // The system's run-time library refuses names with a "?" in them (it
    // looks the name up with FindFirstFile and keeps wildcards out), so the
    // long form \\?\ would always fail here: the name goes in its ordinary
    // form.
    struct _stat64 status;
    if (_wstat64(win32::toWide(name).c_str(), &status) != 0) return false;
    // The run-time library reports the creation time as st_ctime.
    __time64_t value = kind == TimeKind::creation       ? status.st_ctime
                       : kind == TimeKind::modification ? status.st_mtime
                                                        : status.st_atime;
    seconds = static_cast<std::uint32_t>(value);
    return true;
}

bool setStatTimes(const std::string& name, std::uint32_t seconds) {
    // _wutime64 opens the file with CreateFileW, which takes the long form.
    struct __utimbuf64 times;
    times.actime = seconds;
    times.modtime = seconds;
    return _wutime64(win32::systemName(name).c_str(), &times) == 0;
}

}  // namespace io::platform
