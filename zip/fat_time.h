// FatTime: an entry's DOS (FAT) date and time, which Zip headers give in
// local time (APPNOTE 4.4.6), as a file time in UTC: 100 ns units since
// 1601-01-01 00:00 UTC.
//
//   time: bits 0-4 seconds / 2, bits 5-10 minutes, bits 11-15 hours
//   date: bits 0-4 day, bits 5-8 month, bits 9-15 years since 1980
//
// The seconds field counts pairs, so odd seconds cannot be expressed.
#pragma once

#include <cstdint>

class FatTime {
public:
    // Converts at once; throws un::exception (module "FAT time") when the
    // fields name no calendar moment or the moment has no UTC equivalent.
    FatTime(std::uint16_t date, std::uint16_t time);
    virtual ~FatTime() = default;

    std::uint64_t localFileTime() const { return localFileTime_; }
    std::uint64_t utcFileTime() const { return utcFileTime_; }
    // The moment in UTC as one number (the same as utcFileTime()).
    std::uint64_t utcValue() const { return utcValue_; }
    // Seconds since 1970-01-01 00:00 UTC, cut to 32 bits (every DOS moment
    // lies after 1980, so the value is positive).
    std::uint32_t secondsSince1970() const;

private:
    std::uint64_t localFileTime_;  // the DOS moment as a file time, still local
    std::uint64_t utcFileTime_;    // the same moment in UTC
    std::uint64_t utcValue_;       // utcFileTime_ as a single value
};
