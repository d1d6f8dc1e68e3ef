// Output through held folders over POSIX: every name below a held folder
// goes to an *at call relative to its descriptor, and none follows a link.
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_system/platform.h"

namespace io::platform {

namespace {

int descriptor(Handle handle) { return static_cast<int>(handle); }

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;


}  // namespace

Handle openFolder(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kNoHandle : fd;
}

// Format notes: mkdirat takes no flags, so what it made is opened after it
// by name without following a link; should another program have put a
// link in its place in between, that open fails, and so does the folder.
Creation makeFolderIn(Handle parent, const std::string& name, Handle& folder) {
    folder = kNoHandle;
    if (::mkdirat(descriptor(parent), name.c_str(), 0777) != 0) return errno == EEXIST ? Creation::exists : Creation::failed;
    folder = openFolderIn(parent, name);
    return folder == kNoHandle ? Creation::failed : Creation::made;
}

Handle openFolderIn(Handle parent, const std::string& name) {
    int fd;
    do {
        fd = ::openat(descriptor(parent), name.c_str(), kFolderFlags);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kNoHandle : fd;
}

bool closeFolder(Handle folder) { return ::close(descriptor(folder)) == 0; }

// Format notes: O_EXCL with O_CREAT fails on any existing name, a link
// included (even one pointing nowhere), so a file is only ever made where
// nothing was; a plain file needs no O_NONBLOCK guard against FIFOs.
Creation createFileIn(Handle folder, const std::string& name, Handle& file) {
    int fd;
    do {
        fd = ::openat(descriptor(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      0666);
    } while (fd < 0 && errno == EINTR);
    file = fd < 0 ? kNoHandle : fd;
    if (fd >= 0) return Creation::made;
    return errno == EEXIST ? Creation::exists : Creation::failed;
}

bool deleteFileIn(Handle folder, const std::string& name) {
    return ::unlinkat(descriptor(folder), name.c_str(), 0) == 0;
}

}  // namespace io::platform
