#include "front_end/sfx_stub/program_launcher.h"

#include "engine/exceptions.h"
#include "front_end/sfx_stub/settings_record.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool holdsAWord(const std::string& text) { return text.find_first_not_of(" \t") != std::string::npos; }

// The program's argument vector: its path, then the words of arguments.
std::vector<std::string> wordsOf(const std::string& path, const std::string& arguments) {
    std::vector<std::string> words{path};
    for (std::string rest = arguments; holdsAWord(rest);) {
        sfx::RunCommand next = sfx::splitRunCommand(rest);
        words.push_back(next.program);
        rest = next.arguments;
    }
    return words;
}

[[noreturn]] void refuse(const std::string& path, int error) {
    throw un::exception("cannot start " + path + " (" + std::strerror(error) + ")", "Program");
}

}  // namespace

// Format notes: the child tells a failed change of folder or exec through
// a pipe closed on exec, so that the parent learns of it before it waits;
// between fork and exec the child makes only async-signal-safe calls.  The
// handlers of the stub's interrupts do not pass the exec: the program
// meets Ctrl-C as it would alone, and the stub waits for it.
int ProgramLauncher::run(const std::string& path, const std::string& arguments, const std::string& folder) {
    std::vector<std::string> words = wordsOf(path, arguments);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) refuse(path, errno);
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        refuse(path, error);
    }
    if (child == 0) {
        close(report[0]);
        if (chdir(folder.c_str()) == 0) execv(path.c_str(), argv.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t told = write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == sizeof error) refuse(path, error);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
