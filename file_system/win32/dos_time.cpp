// DOS date and time conversion over the Win32 API.
#include <windows.h>

#include "file_system/dos_date_time.h"
#include "file_system/platform.h"
#include "file_system/win32/handles.h"

namespace io::platform {

bool dosDateTimeToLocalFileTime(std::uint16_t date, std::uint16_t time, std::uint64_t& local) {
    // Some implementations let February 29 of a common year pass (and roll
    // it into March); refuse every field set that names no moment first.
    if (!dos::namesAMoment(dos::split(date, time))) return false;
    FILETIME value{};
    if (!DosDateTimeToFileTime(date, time, &value)) return false;
    local = win32::fromFileTime(value);
    return true;
}

bool localFileTimeToUtc(std::uint64_t local, std::uint64_t& utc) {
    FILETIME from = win32::toFileTime(local);
    FILETIME to{};
    if (!LocalFileTimeToFileTime(&from, &to)) return false;
    utc = win32::fromFileTime(to);
    return true;
}

}  // namespace io::platform
