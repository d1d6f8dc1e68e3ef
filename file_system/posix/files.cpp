// Files and whole-file mapping over POSIX.
//
// POSIX has no share modes: the three open modes differ only in access and
// in what happens to an existing or missing file.
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_system/platform.h"

namespace io::platform {

namespace {

int descriptor(Handle file) { return static_cast<int>(file); }

// Closes a descriptor opened only to be refused, keeping errno: the reason
// of the refusal.
void closeRefused(int fd) {
    const int reason = errno;
    ::close(fd);
    errno = reason;
}

}  // namespace

Handle openFile(const std::string& name, OpenMode mode) {
    // Non-blocking only for the open itself: a FIFO would otherwise wait
    // for a writer before it could be refused below.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
    case OpenMode::read:
        flags |= O_RDONLY;
        break;
    case OpenMode::readWrite:
        flags |= O_RDWR;
        break;
    case OpenMode::create:
        // Names come from archives too.  A symbolic link in the name's last
        // place, even one pointing nowhere, would have the new file made
        // wherever it points: refuse it.
        flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    case OpenMode::createNew:
        // O_EXCL fails on any existing name, a symbolic link included.
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    int fd;
    do {
        fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kNoHandle;
    // Only a regular file counts as opened: a folder opens for reading on
    // POSIX, and devices and FIFOs are no files either (as Win32 refuses
    // folders, and devices are refused there too).  A folder is refused as
    // the system refuses writing to one; for the others it has no word.
    struct stat status;
    bool refused = ::fstat(fd, &status) != 0;
    if (!refused && !S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : 0;
        refused = true;
    }
    if (refused || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        closeRefused(fd);
        return kNoHandle;
    }
    return fd;
}


namespace {

// A read may return less than asked before the end; go on until the count
// is met or the end is reached, as a Win32 read of a disk file does.
// readSome(to, count, offset) reads at offset bytes from the start of the
// read, as read or pread does.
template <typename ReadSome>
bool readUntilDone(ReadSome readSome, void* buffer, std::uint32_t count, std::uint32_t& done) {
    done = 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        ssize_t got = readSome(bytes + done, count - done, done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        done += static_cast<std::uint32_t>(got);
    }
    return true;
}

}  // namespace

bool readFile(Handle file, void* buffer, std::uint32_t count, std::uint32_t& done) {
    return readUntilDone([&](std::uint8_t* to, std::uint32_t length, std::uint32_t) {
        return ::read(descriptor(file), to, length);
    }, buffer, count, done);
}

bool readFileAt(Handle file, void* buffer, std::uint32_t count, std::uint64_t position, std::uint32_t& done) {
    return readUntilDone([&](std::uint8_t* to, std::uint32_t length, std::uint32_t offset) {
        return ::pread(descriptor(file), to, length, static_cast<off_t>(position + offset));
    }, buffer, count, done);
}

bool filePosition(Handle file, std::uint64_t& position) {
    off_t result = ::lseek(descriptor(file), 0, SEEK_CUR);
    if (result < 0) return false;
    position = static_cast<std::uint64_t>(result);
    return true;
}

bool setFilePosition(Handle file, std::uint64_t position) {
    if (position > static_cast<std::uint64_t>(INT64_MAX)) {
        errno = EINVAL;  // what lseek says of an offset it cannot take
        return false;
    }
    return ::lseek(descriptor(file), static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool fileSize(Handle file, std::uint64_t& size) {
    struct stat status;
    if (::fstat(descriptor(file), &status) != 0) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool setEndOfFile(Handle file) {
    off_t position = ::lseek(descriptor(file), 0, SEEK_CUR);
    if (position < 0) return false;
    return ::ftruncate(descriptor(file), position) == 0;
}

bool deleteFile(const std::string& name) { return ::unlink(name.c_str()) == 0; }

bool mapFile(const std::string& name, FileMapping& mapping) {
    mapping = FileMapping{};
    // Non-blocking so that a FIFO is refused below instead of waited for;
    // a regular file reads the same either way.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    if (status.st_size == 0) {
        // mmap refuses a length of 0; there is nothing to view anyway.
        mapping.file = fd;
        return true;
    }
    void* view = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    mapping.file = fd;
    mapping.view = static_cast<const std::uint8_t*>(view);
    mapping.size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

void unmapFile(FileMapping& mapping) {
    if (mapping.view != nullptr) {
        ::munmap(const_cast<std::uint8_t*>(mapping.view), static_cast<std::size_t>(mapping.size));
    }
    if (mapping.file != kNoHandle) ::close(descriptor(mapping.file));
    mapping = FileMapping{};
}

}  // namespace io::platform
