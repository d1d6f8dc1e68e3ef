/*
 * Converts the two DOS fields to a local file time, then that to UTC; either failure throws, so a
 * constructed object holds the complete conversion.
 */
#include "zip/fat_time.h"

#include "engine/exceptions.h"
#include "file_system/file_time.h"
#include "file_system/platform.h"

FatTime::FatTime(std::uint16_t date, std::uint16_t time) {
    if (!io::platform::dosDateTimeToLocalFileTime(date, time, localFileTime_))
        throw un::exception("failed to convert FAT time to local time", "FAT time");
    if (!io::platform::localFileTimeToUtc(localFileTime_, utcFileTime_))
        throw un::exception("failed to convert local time to UTC time", "FAT time");
    utcValue_ = utcFileTime_;
}

std::uint32_t FatTime::secondsSince1970() const {
    // The division drops any part of a second left over.
    return static_cast<std::uint32_t>((utcValue_ - io::kFileTimeOf1970) /
                                      io::kFileTimeTicksPerSecond);
}
