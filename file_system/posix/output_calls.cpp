// The output calls over POSIX: every name below a held folder goes to an
// *at call relative to its descriptor, and none follows a link.
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_system/platform.h"
#include "file_system/posix/timespec.h"

namespace io::platform {

namespace {

int descriptor(Handle handle) { return static_cast<int>(handle); }

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kFileFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Retries a call that a signal interrupted.
template <typename Call>
int retried(Call call) {
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

class SystemCalls : public OutputCalls {
public:
    Handle openFolder(const std::string& path) override {
        const int fd = retried([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        return fd < 0 ? kNoHandle : fd;
    }

    // Format notes: mkdirat takes no flags, so what it made is opened after
    // it by name without following a link; should another program have put
    // a link in its place in between, that open fails, and so does the
    // folder.
    Creation makeFolderIn(Handle parent, const std::string& name, Handle& folder) override {
        folder = kNoHandle;
        if (::mkdirat(descriptor(parent), name.c_str(), 0777) != 0)
            return errno == EEXIST ? Creation::exists : Creation::failed;
        folder = openFolderIn(parent, name);
        return folder == kNoHandle ? Creation::failed : Creation::made;
    }

    Handle openFolderIn(Handle parent, const std::string& name) override {
        const int fd = retried([&] { return ::openat(descriptor(parent), name.c_str(), kFolderFlags); });
        return fd < 0 ? kNoHandle : fd;
    }

    bool closeFolder(Handle folder) override { return ::close(descriptor(folder)) == 0; }

    // Format notes: O_EXCL with O_CREAT fails on any existing name, a link
    // included (even one pointing nowhere), so a file is only ever made
    // where nothing was; a plain file needs no O_NONBLOCK guard against
    // FIFOs.
    Creation createFileIn(Handle folder, const std::string& name, std::uint32_t mode, Handle& file) override {
        const int fd = retried([&] {
            return ::openat(descriptor(folder), name.c_str(), kFileFlags | O_CREAT | O_EXCL, static_cast<mode_t>(mode & 0777));
        });
        file = fd < 0 ? kNoHandle : fd;
        if (fd >= 0) return Creation::made;
        return errno == EEXIST ? Creation::exists : Creation::failed;
    }

    bool deleteFileIn(Handle folder, const std::string& name) override {
        return ::unlinkat(descriptor(folder), name.c_str(), 0) == 0;
    }

    NodeKind kindIn(Handle folder, const std::string& name, std::uint64_t& modified) override {
        struct stat status;
        if (::fstatat(descriptor(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? NodeKind::missing : NodeKind::other;
        if (S_ISDIR(status.st_mode)) return NodeKind::folder;
        if (!S_ISREG(status.st_mode)) return NodeKind::other;
        modified = posix::toFileTime(status.st_mtim);
        return NodeKind::file;
    }

    // Format notes: renameat2 with RENAME_NOREPLACE takes a free name only,
    // in one step; a file system that cannot do that (EINVAL) gets a hard
    // link, which also fails on any taken name, and the old name unlinked.
    // A rename never follows a link at either name; a file may replace a
    // file or a link, never a folder (EISDIR).
    Creation renameFileIn(Handle fromFolder, const std::string& from, Handle toFolder, const std::string& to,
                          bool replace) override {
        const int source = descriptor(fromFolder), target = descriptor(toFolder);
        int result;
        if (replace) {
            // A read-only file is not replaced, as on Windows: its owner
            // meant it to stay as it is.
            struct stat status;
            if (::fstatat(target, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
                (status.st_mode & S_IWUSR) == 0) {
                errno = EACCES;
                return Creation::failed;
            }
            result = ::renameat(source, from.c_str(), target, to.c_str());
        } else {
            result = ::renameat2(source, from.c_str(), target, to.c_str(), RENAME_NOREPLACE);
            if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
                result = ::linkat(source, from.c_str(), target, to.c_str(), 0);
                if (result == 0) ::unlinkat(source, from.c_str(), 0);
            }
        }
        if (result == 0) return Creation::made;
        return errno == EEXIST || errno == ENOTEMPTY || errno == EISDIR ? Creation::exists : Creation::failed;
    }

    bool writeFile(Handle file, const void* data, std::uint32_t count) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::uint32_t written = 0;
        while (written < count) {
            const ssize_t put = ::write(descriptor(file), bytes + written, count - written);
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (put == 0) return false;
            written += static_cast<std::uint32_t>(put);
        }
        return true;
    }

    bool closeFile(Handle file) override { return ::close(descriptor(file)) == 0; }

    bool setOpenFileTime(Handle file, TimeKind kind, std::uint64_t time) override {
        if (kind == TimeKind::creation) return false;
        struct timespec times[2];  // access, modification
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_nsec = UTIME_OMIT;
        times[kind == TimeKind::access ? 0 : 1] = posix::toTimespec(time);
        return ::futimens(descriptor(file), times) == 0;
    }

    bool setOpenFilePermissions(Handle file, std::uint32_t mode) override {
        return ::fchmod(descriptor(file), static_cast<mode_t>(mode & 0777)) == 0;
    }
};

}  // namespace

OutputCalls& systemOutputCalls() {
    static SystemCalls calls;
    return calls;
}

void setSystemError(SystemError error) {
    switch (error) {
    case SystemError::noSpace:
        errno = ENOSPC;
        break;
    case SystemError::accessDenied:
        errno = EACCES;
        break;
    case SystemError::ioFailure:
        errno = EIO;
        break;
    }
}

}  // namespace io::platform
