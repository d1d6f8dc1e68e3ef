// DOS date and time conversion over the C library's local time.
//
// A "local file time" is the local calendar moment counted as if it were
// UTC, as on Win32; turning it into UTC is mktime's job, which applies the
// time zone and the daylight saving rules of that moment.
#include <ctime>

#include "file_system/dos_date_time.h"
#include "file_system/file_time.h"
#include "file_system/platform.h"

namespace io::platform {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

}  // namespace

bool dosDateTimeToLocalFileTime(std::uint16_t date, std::uint16_t time, std::uint64_t& local) {
    dos::Fields f = dos::split(date, time);
    if (!dos::namesAMoment(f)) return false;
    std::int64_t since1970 = dos::daysFromCivil(f.year, f.month, f.day) * kSecondsPerDay + f.hours * 3600 +
                             f.minutes * 60 + f.seconds;
    local = static_cast<std::uint64_t>(since1970 + static_cast<std::int64_t>(kSecondsFrom1601To1970)) *
            kFileTimeTicksPerSecond;
    return true;
}

bool localFileTimeToUtc(std::uint64_t local, std::uint64_t& utc) {
    // Whole seconds since 1601 fit in 64 signed bits for every file time.
    auto since1970 = static_cast<std::int64_t>(local / kFileTimeTicksPerSecond) -
                     static_cast<std::int64_t>(kSecondsFrom1601To1970);
    std::uint64_t ticks = local % kFileTimeTicksPerSecond;

    std::int64_t days = since1970 / kSecondsPerDay;
    std::int64_t secondOfDay = since1970 % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    std::int64_t year;
    int month, day;
    dos::civilFromDays(days, year, month, day);
    if (year - 1900 < -2147483647 || year - 1900 > 2147483647) return false;

    struct tm fields{};
    fields.tm_year = static_cast<int>(year - 1900);
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = static_cast<int>(secondOfDay / 3600);
    fields.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    fields.tm_sec = static_cast<int>(secondOfDay % 60);
    fields.tm_isdst = -1;  // the library decides whether daylight saving applies
    struct tm asked = fields;
    std::time_t moment = std::mktime(&fields);
    if (moment == static_cast<std::time_t>(-1)) {
        // -1 is also the moment one second before 1970 UTC: only a failure
        // when that moment is not the local time asked for.
        struct tm check{};
        std::time_t minusOne = -1;
        if (localtime_r(&minusOne, &check) == nullptr || check.tm_year != asked.tm_year ||
            check.tm_mon != asked.tm_mon || check.tm_mday != asked.tm_mday ||
            check.tm_hour != asked.tm_hour || check.tm_min != asked.tm_min ||
            check.tm_sec != asked.tm_sec) {
            return false;
        }
    }
    std::int64_t since1601 = static_cast<std::int64_t>(moment) + static_cast<std::int64_t>(kSecondsFrom1601To1970);
    if (since1601 < 0 ||
        static_cast<std::uint64_t>(since1601) > ~std::uint64_t{0} / kFileTimeTicksPerSecond - 1) {
        return false;
    }
    utc = static_cast<std::uint64_t>(since1601) * kFileTimeTicksPerSecond + ticks;
    return true;
}

}  // namespace io::platform
