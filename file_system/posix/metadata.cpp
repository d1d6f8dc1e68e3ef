// File times and attributes over POSIX.
//
// Attribute words are made from the file's type and write permission bits;
// times come from statx, which also knows the birth (creation) time where
// the file system records one.  A creation time cannot be set on POSIX.
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>

#include "file_system/file_time.h"
#include "file_system/platform.h"
#include "file_system/posix/timespec.h"

namespace io::platform {

std::uint64_t posix::toFileTime(const struct timespec& time) {
    const std::int64_t seconds = time.tv_sec + static_cast<std::int64_t>(kSecondsFrom1601To1970);
    if (seconds < 0) return 0;
    return static_cast<std::uint64_t>(seconds) * kFileTimeTicksPerSecond + static_cast<std::uint64_t>(time.tv_nsec) / 100;
}

struct timespec posix::toTimespec(std::uint64_t time) {
    constexpr auto kTicks = static_cast<std::int64_t>(kFileTimeTicksPerSecond);
    // Whole seconds since 1601 fit in 64 signed bits for every file time.
    auto seconds = static_cast<std::int64_t>(time / kFileTimeTicksPerSecond) -
                   static_cast<std::int64_t>(kSecondsFrom1601To1970);
    auto ticks = static_cast<std::int64_t>(time % kFileTimeTicksPerSecond);
    struct timespec result;
    result.tv_sec = static_cast<time_t>(seconds);
    result.tv_nsec = static_cast<long>(ticks * (1000000000 / kTicks));
    return result;
}

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// A statx timestamp as a file time; false before 1601.
bool toFileTime(const struct statx_timestamp& stamp, std::uint64_t& time) {
    std::int64_t seconds = stamp.tv_sec + static_cast<std::int64_t>(kSecondsFrom1601To1970);
    if (seconds < 0) return false;
    time = static_cast<std::uint64_t>(seconds) * kFileTimeTicksPerSecond + stamp.tv_nsec / 100;
    return true;
}

bool statxOf(const std::string& name, struct statx& status) {
    return ::statx(AT_FDCWD, name.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) == 0;
}

const struct statx_timestamp* stampOf(const struct statx& status, TimeKind kind) {
    switch (kind) {
    case TimeKind::creation:
        return (status.stx_mask & STATX_BTIME) ? &status.stx_btime : nullptr;
    case TimeKind::modification:
        return (status.stx_mask & STATX_MTIME) ? &status.stx_mtime : nullptr;
    case TimeKind::access:
        return (status.stx_mask & STATX_ATIME) ? &status.stx_atime : nullptr;
    }
    return nullptr;
}

}  // namespace

std::uint32_t attributes(const std::string& name) {
    struct stat status;
    if (::stat(name.c_str(), &status) != 0) return kNoAttributes;
    std::uint32_t word = 0;
    if (S_ISDIR(status.st_mode)) word |= kDirectory;
    if ((status.st_mode & kAnyWrite) == 0) word |= kReadOnly;
    return word == 0 ? kNormal : word;
}

bool setAttributes(const std::string& name, std::uint32_t attributes) {
    struct stat status;
    if (::stat(name.c_str(), &status) != 0) return false;
    mode_t mode = status.st_mode & 07777;
    bool readOnly = (mode & kAnyWrite) == 0;
    bool wanted = (attributes & kReadOnly) != 0;
    if (readOnly == wanted) return true;
    mode = wanted ? (mode & ~kAnyWrite) : (mode | S_IWUSR);
    return ::chmod(name.c_str(), mode) == 0;
}

std::uint32_t creationMask() {
    // umask can only be read by setting it; done once, before any thread
    // could create a file meanwhile.
    static const std::uint32_t mask = [] {
        const mode_t old = ::umask(0);
        ::umask(old);
        return static_cast<std::uint32_t>(old);
    }();
    return mask;
}

bool setPermissions(const std::string& name, std::uint32_t mode) {
    return ::chmod(name.c_str(), static_cast<mode_t>(mode & 0777)) == 0;
}

TimeQuery fileTime(const std::string& name, TimeKind kind, std::uint64_t& time) {
    struct statx status;
    if (!statxOf(name, status)) return TimeQuery::cannotOpen;
    const struct statx_timestamp* stamp = stampOf(status, kind);
    if (stamp == nullptr || !toFileTime(*stamp, time)) return TimeQuery::cannotQuery;
    return TimeQuery::done;
}

bool setFileTime(const std::string& name, TimeKind kind, std::uint64_t time) {
    struct stat status;
    if (::stat(name.c_str(), &status) != 0) return false;
    if (kind == TimeKind::creation) return false;
    struct timespec times[2];  // access, modification
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    times[kind == TimeKind::access ? 0 : 1] = posix::toTimespec(time);
    return ::utimensat(AT_FDCWD, name.c_str(), times, 0) == 0;
}

bool statTime(const std::string& name, TimeKind kind, std::uint32_t& seconds) {
    // stat's st_ctime is the time of the last status change on POSIX, not a
    // creation time; only statx's birth time will do for that.
    struct statx status;
    if (!statxOf(name, status)) return false;
    const struct statx_timestamp* stamp = stampOf(status, kind);
    if (stamp == nullptr) return false;
    seconds = static_cast<std::uint32_t>(stamp->tv_sec);
    return true;
}

bool setStatTimes(const std::string& name, std::uint32_t seconds) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, name.c_str(), times, 0) == 0;
}

}  // namespace io::platform
