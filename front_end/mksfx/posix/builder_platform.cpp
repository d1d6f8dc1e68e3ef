// mksfx's questions to a POSIX system.  Names are bytes to the system;
// they are storable when they are UTF-8.
#include "front_end/mksfx/builder_platform.h"

#include "file_system/crypto.h"
#include "file_system/platform.h"
#include "file_system/utf8.h"

#include <cerrno>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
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

bool localTime(std::int64_t seconds, io::platform::dos::Fields& time) {
    const std::time_t moment = static_cast<std::time_t>(seconds);
    struct tm fields;
    if (::localtime_r(&moment, &fields) == nullptr) return false;
    time = {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec};
    return true;
}

bool errorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

namespace {

void writeAll(int descriptor, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += static_cast<std::size_t>(wrote);
    }
}

// Reads the line from the terminal, byte by byte (nothing past the line is
// taken), into bytes; false when an interrupt ended it.  It waits for a
// byte in short steps and looks at the interrupt between them: a Ctrl-C
// typed just after the prompt can come before the wait begins, and would
// then go unseen until a key is pressed.
bool readLine(int terminal, std::vector<char>& bytes, std::size_t& length) {
    constexpr int kStepMilliseconds = 100;
    for (;;) {
        if (io::platform::interrupted()) return false;
        pollfd waiting = {terminal, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, kStepMilliseconds);
        if (ready < 0 && errno != EINTR) return true;  // as a read that fails
        if (ready <= 0) continue;                      // no byte yet, or a signal
        char byte = 0;
        const ssize_t got = ::read(terminal, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == '\n') return true;
        if (length < bytes.size()) bytes[length++] = byte;
    }
}

}  // namespace

// Format notes: /dev/tty is the process's controlling terminal, also when
// standard input brings something else.  TCSAFLUSH drops what was typed
// before the prompt, which was typed with echo on.
HiddenLine readHiddenLine(const std::string& prompt, std::size_t longest, morva5::WipedString& line) {
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return HiddenLine::noTerminal;
    termios saved;
    if (::tcgetattr(terminal, &saved) != 0) {
        ::close(terminal);
        return HiddenLine::noTerminal;
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    ::tcsetattr(terminal, TCSAFLUSH, &quiet);
    writeAll(terminal, prompt);
    std::vector<char> bytes(longest + 1);
    std::size_t length = 0;
    const bool read = readLine(terminal, bytes, length);
    ::tcsetattr(terminal, TCSANOW, &saved);
    writeAll(terminal, "\n");
    ::close(terminal);
    if (length > 0 && bytes[length - 1] == '\r') --length;
    if (read) line.assign(bytes.data(), length);
    io::platform::wipeBytes(bytes.data(), bytes.size());
    return read ? HiddenLine::read : HiddenLine::interrupted;
}

}  // namespace sfx::platform
