// DOS date and time to UTC file time.
#include <gtest/gtest.h>

#include "engine/exceptions.h"
#include "file_system/file_time.h"
#include "support/failure_text.h"
#include "zip/fat_time.h"

namespace {

using test::failureOf;

// 2001-10-11 16:12:44 counted as if it were UTC: 1002816764 s after 1970.
constexpr std::uint64_t kLocal2001 = (1002816764ull + 11644473600ull) * 10000000ull;

// 0x2B4B is year 21 from 1980, month 10, day 11 (7, 4 and 5 bits). 0x8196 is hour 16, minute 12
// and 22 pairs of seconds (5, 6 and 5 bits).
TEST(FatTime, LocalFileTimeIsTheCalendarMoment) {
    FatTime time(0x2B4B, 0x8196);
    EXPECT_EQ(time.localFileTime(), kLocal2001);
}

TEST(FatTime, UtcDiffersFromLocalTimeByAZoneOffset) {
    FatTime time(0x2B4B, 0x8196);
    EXPECT_EQ(time.utcValue(), time.utcFileTime());
    // The zone of the machine is not known here, so the test asks only for whole quarter hours and
    // at most 14 hours either way. The difference is made signed because UTC can lie before local
    // time.
    const auto difference = static_cast<std::int64_t>(time.utcValue() - time.localFileTime());
    const std::int64_t quarterHour = 15 * 60 * 10000000ll;
    EXPECT_EQ(difference % quarterHour, 0);
    EXPECT_LE(std::llabs(difference), 14 * 4 * quarterHour);
    EXPECT_EQ(time.secondsSince1970(), io::fileTimeToSeconds(time.utcValue()));
}

TEST(FatTime, SecondsFieldCountsPairs) {
    // Seconds field 29 is 58 seconds; the earliest DOS moment is 1980-01-01.
    FatTime latest(0x0021, 0x001D);
    FatTime earliest(0x0021, 0x0000);
    EXPECT_EQ(latest.localFileTime() - earliest.localFileTime(), 58 * 10000000ull);
    EXPECT_EQ(earliest.localFileTime(), (315532800ull + 11644473600ull) * 10000000ull);
}

struct BadFields {
    const char* name;
    std::uint16_t date, time;
};

class FatTimeRefuses : public ::testing::TestWithParam<BadFields> {};

TEST_P(FatTimeRefuses, FieldsThatNameNoMoment) {
    EXPECT_EQ(failureOf([] { FatTime(GetParam().date, GetParam().time); }),
              "FAT time: failed to convert FAT time to local time");
}

// Each value fits its bits but not the calendar or the clock: 0x2BAB holds month 13, 0x2A5E holds
// day 30 of month 2, 0x0780 holds minute 60, and 0x001E holds 30 pairs, which is 60 seconds. The
// constructor throws for them instead of rolling over to the next month or minute.
INSTANTIATE_TEST_SUITE_P(
    Zip, FatTimeRefuses,
    ::testing::Values(BadFields{"allZero", 0x0000, 0x0000},
                      BadFields{"month0", 0x2A0B, 0x8196},
                      BadFields{"month13", 0x2BAB, 0x8196},
                      BadFields{"day0", 0x2B40, 0x8196},
                      BadFields{"february30", 0x2A5E, 0x0000},
                      BadFields{"hour24", 0x2B4B, 0xC000},
                      BadFields{"minute60", 0x2B4B, 0x0780},
                      BadFields{"seconds60", 0x2B4B, 0x001E}),
    [](const auto& info) { return std::string(info.param.name); });

// A year divisible by 100 is a leap year only when 400 divides it too, as it does 2000.
TEST(FatTime, LeapDayIsAccepted) {
    // 2000-02-29 (year 20, month 2, day 29).
    EXPECT_NO_THROW(FatTime((20 << 9) | (2 << 5) | 29, 0));
}

}  // namespace
