#include "front_end/sfx_stub/temporary_folder.h"

#include "engine/exceptions.h"
#include "file_system/platform.h"
#include "file_system/win32/long_path.h"
#include "file_system/win32/wide_text.h"
#include "front_end/sfx_stub/run_log.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

// How many fresh names are tried before giving up.
constexpr int kNameAttempts = 100;

std::string hex(std::uint64_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 15];
    return text;
}

void leave(RunLog* log, const std::wstring& path) {
    if (log != nullptr) log->line("left " + io::platform::win32::fromWide(path));
}

// Opens path itself, never what a link or junction there points to, for
// deleting it (and reading its entries, when it is a folder).  No other
// program may delete or rename it while the handle is open.
HANDLE openForRemoval(const std::wstring& path, DWORD access) {
    return CreateFileW(io::platform::win32::longPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Marks what handle is open for as deleted (it goes when the handle
// closes): a read-only file loses that attribute first.
bool markDeleted(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) return true;
    FILE_BASIC_INFO basic;
    if (GetLastError() != ERROR_ACCESS_DENIED ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0)
        return false;
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) &&
           SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

bool isReparsePoint(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool removeTree(const std::wstring& path, RunLog* log);

struct Entry {
    std::wstring name;
    DWORD attributes;
};

// The entries of the folder open as folder, "." and ".." left out.  They
// are read through its handle: a second open of it by name (as
// FindFirstFileW makes) would have to share the delete access it is held
// with.
std::vector<Entry> entriesOf(HANDLE folder) {
    std::vector<Entry> entries;
    std::vector<unsigned char> buffer(16 * 1024);
    for (FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
         GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size()));
         kind = FileFullDirectoryInfo) {
        for (std::size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer.data() + at);
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.push_back({std::move(name), entry->FileAttributes});
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    return entries;
}

// A file, or a link or junction listed as such (reparse): removed itself.
// Format notes: a link is deleted through a handle only when the handle
// says it is the link; a system that opens through links (Wine's Unix
// links to folders) would have the delete reach what it points to, and
// the link is left instead.
bool removeEntry(const std::wstring& path, DWORD attributes, RunLog* log) {
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!link && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return removeTree(path, log);
    const HANDLE entry = openForRemoval(path, FILE_WRITE_ATTRIBUTES);
    const bool removed = entry != INVALID_HANDLE_VALUE && (!link || isReparsePoint(entry)) && markDeleted(entry);
    if (entry != INVALID_HANDLE_VALUE) CloseHandle(entry);
    if (!removed) leave(log, path);
    return removed;
}

// The folder at path, held open (so that it cannot be renamed or replaced)
// while its entries go, then itself.  One that turns out to be a link or
// junction (it was replaced since it was listed) is removed as one.
bool removeTree(const std::wstring& path, RunLog* log) {
    const HANDLE folder = openForRemoval(path, FILE_LIST_DIRECTORY | FILE_WRITE_ATTRIBUTES);
    if (folder == INVALID_HANDLE_VALUE) {
        leave(log, path);
        return false;
    }
    if (isReparsePoint(folder)) {
        const bool removed = markDeleted(folder);
        CloseHandle(folder);
        if (!removed) leave(log, path);
        return removed;
    }
    bool emptied = true;
    for (const Entry& entry : entriesOf(folder)) emptied &= removeEntry(path + L"\\" + entry.name, entry.attributes, log);
    const bool removed = markDeleted(folder);
    CloseHandle(folder);
    if (!removed && emptied) leave(log, path);
    return removed;
}

}  // namespace

// Format notes: the name is fresh (the time and the process) and made only
// where it is free; the temporary folder is the user's own.
TemporaryFolder::TemporaryFolder(RunLog* log) : log_(log) {
    std::string parent;
    if (!io::platform::temporaryFolder(parent)) throw io::OutputException("cannot find the temporary folder");
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = parent + "sfx-" + hex(GetCurrentProcessId(), 8) +
                                 hex(static_cast<std::uint64_t>(now.QuadPart) + static_cast<std::uint64_t>(attempt), 4);
        if (io::platform::createFolder(name)) {
            path_ = name;
            return;
        }
    }
    throw io::OutputException("cannot create a temporary folder in " + parent);
}

TemporaryFolder::~TemporaryFolder() { removeTree(io::platform::win32::toWide(path_), log_); }
