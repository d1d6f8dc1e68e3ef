#include "front_end/sfx_stub/posix/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "file_system/platform.h"

namespace sfx::console {
namespace {

// Written only by the stub itself and patched by mksfx in the file: the
// compiler must not take its initial contents for constants.
StubSettings builtInSettings = defaultStubSettings();

// Turns terminal echo off for its lifetime when standard input is a
// terminal.
class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
    }
    ~EchoOff() {
        if (!active_) return;
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        std::fputc('\n', stderr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

}  // namespace

const StubSettings& settings() {
    const StubSettings* record = &builtInSettings;
    asm volatile("" : "+r"(record));
    return *record;
}

bool stepShown(Step step) { return settings().steps[step] != kStepSkipped; }

std::optional<std::string> ask(const std::string& prompt, std::size_t maximum, bool echo, bool* cut) {
    // Echo goes off before the prompt is shown, so nothing typed in answer
    // to it is ever echoed.
    std::optional<EchoOff> echoOff;
    if (!echo) echoOff.emplace();
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    // Room for the longest answer from the start: a line that grew would
    // leave copies of a password in the blocks it let go of.
    std::string line;
    line.reserve(maximum + 1);
    for (;;) {
        if (io::platform::interrupted()) return std::nullopt;
        char byte;
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 0) return std::nullopt;
        if (got < 0) {
            if (errno == EINTR && !io::platform::interrupted()) continue;
            return std::nullopt;
        }
        if (byte == '\n') break;
        if (line.size() < maximum) {
            line += byte;
        } else if (cut != nullptr) {
            *cut = true;
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool askYes(const std::string& question) {
    const std::optional<std::string> answer = ask(question, 16);
    return answer && (*answer == "y" || *answer == "Y" || *answer == "yes" || *answer == "Yes");
}

bool interrupted() { return io::platform::interrupted(); }

}  // namespace sfx::console
