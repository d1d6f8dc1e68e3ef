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

// The DOS date and time of fields within the DOS range (years 1980 to
// 2107): the reverse of split, odd seconds rounded down.
inline constexpr std::uint16_t packedDate(const Fields& f) {
    return static_cast<std::uint16_t>((f.year - kEpochYear) << 9 | f.month << 5 | f.day);
}
inline constexpr std::uint16_t packedTime(const Fields& f) {
    return static_cast<std::uint16_t>(f.hours << 11 | f.minutes << 5 | f.seconds / 2);
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and
// back: the usual count in 400-year eras from 0000-03-01.
inline constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
inline constexpr void civilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    year = yearOfEra + era * 400 + (month <= 2);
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
