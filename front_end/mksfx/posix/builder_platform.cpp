// mksfx's questions to a POSIX system.  Names are bytes to the system;
// they are storable when they are UTF-8.
#include "front_end/mksfx/builder_platform.h"

#include "file_system/utf8.h"

#include <cerrno>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sfx::platform {

namespace {

NodeStatus statusOf(const struct stat& info) {
    NodeStatus status;
    status.mode = info.st_mode & 0777;
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.modified = info.st_mtim.tv_sec;
    if (S_ISREG(info.st_mode)) {
        status.kind = NodeKind::file;
    } else if (S_ISDIR(info.st_mode)) {
        status.kind = NodeKind::folder;
        status.size = 0;
    } else if (S_ISLNK(info.st_mode)) {
        status.kind = NodeKind::link;
    } else {
        status.what = S_ISFIFO(info.st_mode) ? "a FIFO" : S_ISSOCK(info.st_mode) ? "a socket" : "a device";
    }
    return status;
}

}  // namespace

bool nodeStatus(const std::string& name, NodeStatus& status) {
    struct stat info;
    if (::stat(name.c_str(), &info) != 0) return false;
    status = statusOf(info);
    return true;
}

bool listFolder(const std::string& folder, std::vector<ListedNode>& nodes) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        const int reason = errno;
        ::close(descriptor);
        errno = reason;
        return false;
    }
    nodes.clear();
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            complete = errno == 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info;
        if (::fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            complete = false;
            break;
        }
        nodes.push_back({name, io::utf8::isValid(name), statusOf(info)});
    }
    const int reason = errno;
    ::closedir(listing);
    errno = reason;
    return complete;
}

bool sameNode(const std::string& a, const std::string& b) {
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool localTime(std::int64_t seconds, CalendarTime& time) {
    const std::time_t moment = static_cast<std::time_t>(seconds);
    struct tm fields;
    if (::localtime_r(&moment, &fields) == nullptr) return false;
    time = {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec};
    return true;
}

bool errorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace sfx::platform
