// The program's own executable, folders, the tick count, resources and
// library loading over POSIX (Linux).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/auxv.h>
#include <unistd.h>

#include <vector>

#include "file_system/platform.h"

namespace io::platform {

namespace {

// /proc/self/exe: the file the program runs from, whatever name started it
// and wherever it has been renamed since.
bool linkedModuleName(std::string& name) {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            name.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        if (buffer.size() >= 65536) return false;
        buffer.resize(buffer.size() * 2);
    }
}

// Without /proc (a bare chroot or container): the name execve was given
// (AT_EXECFN), resolved as the link above would be: made absolute against
// the current folder, which is still the one the program started in (no
// program here changes it), and its links followed.
bool startedModuleName(std::string& name) {
    const auto started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (started == nullptr) return false;
    char* resolved = ::realpath(started, nullptr);
    if (resolved == nullptr) return false;
    name = resolved;
    std::free(resolved);
    return true;
}

}  // namespace

bool moduleFileName(std::string& name) { return linkedModuleName(name) || startedModuleName(name); }

bool currentFolder(std::string& folder) {
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            folder = buffer.data();
            return true;
        }
        if (errno != ERANGE || buffer.size() >= 65536) return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool windowsFolder(std::string& folder) {
    folder.assign(1, '/');
    return true;
}

bool systemFolder(std::string& folder) {
    folder = "/usr/lib";
    return true;
}

bool temporaryFolder(std::string& folder) {
    const char* variable = std::getenv("TMPDIR");
    folder = variable != nullptr && variable[0] == '/' ? variable : "/tmp";
    if (folder.back() != '/') folder += '/';
    return true;
}

std::string failureReason() {
    const int code = errno;
    if (code == 0) return std::string();
    char buffer[256];
    // The GNU strerror_r: the text may be in buffer or a static string.
    return ::strerror_r(code, buffer, sizeof buffer);
}

std::uint32_t tickCount() {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                        static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
    return static_cast<std::uint32_t>(milliseconds);
}

bool findDataResource(const char*, const std::uint8_t*&, std::uint32_t&) { return false; }

namespace {

volatile std::sig_atomic_t interruptFlag = 0;  // set by a signal, never cleared

void onInterrupt(int) { interruptFlag = 1; }

}  // namespace

void catchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting read wakes up
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}

bool interrupted() { return interruptFlag != 0; }

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

Handle standardInput() { return STDIN_FILENO; }

bool writeText(TextStream stream, const std::string& text) {
    std::FILE* target = stream == TextStream::output ? stdout : stderr;
    return std::fwrite(text.data(), 1, text.size(), target) == text.size() && std::fflush(target) == 0;
}

}  // namespace io::platform
