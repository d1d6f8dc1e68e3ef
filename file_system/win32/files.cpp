// Files and whole-file mapping over the Win32 API.
#include <windows.h>

#include "file_system/platform.h"
#include "file_system/win32/handles.h"
#include "file_system/win32/long_path.h"

namespace io::platform {

using win32::fromHandle;
using win32::toHandle;

Handle openFile(const std::string& name, OpenMode mode) {
    // Names such as NUL, CON, COM1 or aux.txt open devices, in any folder,
    // in the ordinary form, and plain files of that name in the long form,
    // as do names with trailing dots or blanks.  Names come from archives
    // too: an entry must reach neither a device nor a file that ordinary
    // programs cannot open.
    if (win32::readsOtherwise(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return kNoHandle;
    }
    DWORD access = GENERIC_READ;
    DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case OpenMode::read:
        break;
    case OpenMode::readWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        sharing = FILE_SHARE_READ;
        break;
    case OpenMode::create:
        access = GENERIC_READ | GENERIC_WRITE;
        sharing = 0;
        disposition = CREATE_ALWAYS;
        break;
    case OpenMode::createNew:
        access = GENERIC_READ | GENERIC_WRITE;
        sharing = 0;
        disposition = CREATE_NEW;
        break;
    }
    HANDLE file = CreateFileW(win32::systemName(name).c_str(), access, sharing, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kNoHandle;
    // A name in the device form (\\.\PIPE\x) still may: only a file on
    // disk counts as opened.  The system has no word for that refusal.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        SetLastError(ERROR_SUCCESS);
        return kNoHandle;
    }
    return fromHandle(file);
}

bool readFile(Handle file, void* buffer, std::uint32_t count, std::uint32_t& done) {
    DWORD got = 0;
    BOOL ok = ReadFile(toHandle(file), buffer, count, &got, nullptr);
    done = got;
    return ok != 0;
}

// Format notes: a read with an offset (OVERLAPPED on a handle opened for
// synchronous use) reads there and waits; it moves the handle's current
// position too, which no reader of this interface relies on.
bool readFileAt(Handle file, void* buffer, std::uint32_t count, std::uint64_t position, std::uint32_t& done) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    const BOOL ok = ReadFile(toHandle(file), buffer, count, &got, &at);
    done = got;
    return ok != 0 || GetLastError() == ERROR_HANDLE_EOF;
}

bool filePosition(Handle file, std::uint64_t& position) {
    LARGE_INTEGER distance{}, result{};
    if (!SetFilePointerEx(toHandle(file), distance, &result, FILE_CURRENT)) return false;
    position = static_cast<std::uint64_t>(result.QuadPart);
    return true;
}

bool setFilePosition(Handle file, std::uint64_t position) {
    if (position > static_cast<std::uint64_t>(INT64_MAX)) {
        SetLastError(ERROR_NEGATIVE_SEEK);  // what the system says of a negative position
        return false;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(toHandle(file), distance, nullptr, FILE_BEGIN) != 0;
}

bool fileSize(Handle file, std::uint64_t& size) {
    LARGE_INTEGER result{};
    if (!GetFileSizeEx(toHandle(file), &result)) return false;
    size = static_cast<std::uint64_t>(result.QuadPart);
    return true;
}

bool setEndOfFile(Handle file) { return SetEndOfFile(toHandle(file)) != 0; }

bool deleteFile(const std::string& name) { return DeleteFileW(win32::systemName(name).c_str()) != 0; }

bool mapFile(const std::string& name, FileMapping& mapping) {
    mapping = FileMapping{};
    HANDLE file = CreateFileW(win32::systemName(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return false;
    }
    // Win32 refuses to map an empty file; there is nothing to view anyway.
    if (size.QuadPart == 0) {
        mapping.file = fromHandle(file);
        return true;
    }
    HANDLE object = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (object == nullptr) {
        CloseHandle(file);
        return false;
    }
    const void* view = MapViewOfFile(object, FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr) {
        CloseHandle(object);
        CloseHandle(file);
        return false;
    }
    mapping.file = fromHandle(file);
    mapping.mapping = fromHandle(object);
    mapping.view = static_cast<const std::uint8_t*>(view);
    mapping.size = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

void unmapFile(FileMapping& mapping) {
    if (mapping.view != nullptr) UnmapViewOfFile(mapping.view);
    if (mapping.mapping != kNoHandle) CloseHandle(toHandle(mapping.mapping));
    if (mapping.file != kNoHandle) CloseHandle(toHandle(mapping.file));
    mapping = FileMapping{};
}

}  // namespace io::platform
