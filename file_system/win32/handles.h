// Conversions between Win32 handles and io::platform::Handle.
#pragma once

#include <windows.h>

#include "file_system/platform.h"

namespace io::platform::win32 {

// Folds both Win32 failure values, null and INVALID_HANDLE_VALUE, into kNoHandle, and carries a
// FILETIME's two halves as one 64-bit count.
inline Handle fromHandle(HANDLE handle) {
    return handle == nullptr || handle == INVALID_HANDLE_VALUE
               ? kNoHandle
               : reinterpret_cast<Handle>(handle);
}

inline HANDLE toHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

inline std::uint64_t fromFileTime(const FILETIME& time) {
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined; high 1, low 2
    // give 0x100000002.
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

inline FILETIME toFileTime(std::uint64_t time) {
    FILETIME result;
    // The cast drops the upper half, which the next line stores.
    result.dwLowDateTime = static_cast<DWORD>(time);
    result.dwHighDateTime = static_cast<DWORD>(time >> 32);
    return result;
}

}  // namespace io::platform::win32
