// The fields of a DOS date and time (FAT layout, APPNOTE 4.4.6), shared by
// both platform sides so that they agree on which fields name a moment.
#pragma once

#include <cstdint>

namespace io::platform::dos {

// DOS time: seconds / 2 in bits 0-4, minutes in bits 5-10, hours in bits
// 11-15.  DOS date: day in bits 0-4, month in bits 5-8, years since 1980 in
// bits 9-15.
struct Fields {
    int year, month, day, hours, minutes, seconds;
};

inline constexpr int kEpochYear = 1980;

inline constexpr Fields split(std::uint16_t date, std::uint16_t time) {
    return Fields{kEpochYear + (date >> 9), (date >> 5) & 0x0F, date & 0x1F,
                  time >> 11,               (time >> 5) & 0x3F, (time & 0x1F) * 2};
}

inline constexpr bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

inline constexpr int daysInMonth(int year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Whether the fields name a calendar moment: month 1-12, a day of that
// month, hours up to 23, minutes up to 59, seconds up to 58 (a stored 30 or
// 31 would mean 60 or 62 seconds).
inline constexpr bool namesAMoment(const Fields& f) {
    return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= daysInMonth(f.year, f.month) &&
           f.hours <= 23 && f.minutes <= 59 && f.seconds <= 59;
}

}  // namespace io::platform::dos
