#include "front_end/sfx_stub/command_line.h"

#include <cstddef>
#include <initializer_list>

namespace sfx {
namespace {

// The one command line that is quiet without any switch.
constexpr char kQuiet[] = "-q";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The first thing wrong is the one told.
void refuse(CommandLine& line, const std::string& why) {
    if (line.error.empty()) line.error = why;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether word is a Windows switch of the name: '/' or '-', then the name
// in any case.  With a name ending in '=', the word may go on with a value,
// which value then receives.
bool isWindowsSwitch(const std::string& word, const std::string& name, std::string* value = nullptr) {
    if (word.size() < name.size() + 1 || (word[0] != '/' && word[0] != '-')) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (upper(word[i + 1]) != name[i]) return false;
    }
    if (name.back() != '=') return word.size() == name.size() + 1;
    if (value != nullptr) *value = word.substr(name.size() + 1);
    return true;
}

// Format notes: /D= takes the rest of the line from the position where its
// word starts, so that a folder with blanks needs no quotes.  A quote
// before the switch goes, and so does the quote that closes it at the
// line's end; a folder that starts with a quote loses it and its closing
// one.  Trailing blanks are the line's, not the folder's.
std::string destinationFrom(const std::string& text, std::size_t start) {
    std::size_t at = start;
    bool quotedSwitch = false;
    // The switch's three characters ('/', 'D', '='), quotes among them passed over.
    for (int taken = 0; taken < 3; ++at) {
        if (text[at] == '"') {
            quotedSwitch |= taken == 0;
        } else {
            ++taken;
        }
    }
    std::string folder = text.substr(at);
    while (!folder.empty() && isBlank(folder.back())) folder.pop_back();
    if (!folder.empty() && folder.front() == '"') {
        folder.erase(0, 1);
        if (!folder.empty() && folder.back() == '"') folder.pop_back();
    } else if (quotedSwitch && !folder.empty() && folder.back() == '"') {
        folder.pop_back();
    }
    return folder;
}

// Takes one Windows word other than /D=; false when it is no switch.
bool takeWindowsSwitch(const std::string& word, CommandLine& line) {
    std::string value;
    if (isWindowsSwitch(word, "S")) {
        line.silent = true;
    } else if (isWindowsSwitch(word, "ACCEPT")) {
        line.accept = true;
    } else if (isWindowsSwitch(word, "?")) {
        line.usage = true;
    } else if (isWindowsSwitch(word, "P=", &value)) {
        if (value != "-") refuse(line, "/P= takes only -: the password is read from standard input");
        line.passwordFromInput = true;
    } else if (isWindowsSwitch(word, "LOG=", &value)) {
        if (value.empty()) refuse(line, "/LOG= needs a file");
        line.log = value;
    } else {
        return false;
    }
    return true;
}

}  // namespace

CommandLine parseWindowsCommandLine(const std::string& text) {
    CommandLine line;
    bool anySwitch = false;
    for (std::size_t at = 0;;) {
        while (at < text.size() && isBlank(text[at])) ++at;
        if (at == text.size()) break;
        const std::size_t start = at;
        std::string word;
        for (bool quoted = false; at < text.size() && (quoted || !isBlank(text[at])); ++at) {
            if (text[at] == '"') {
                quoted = !quoted;
            } else {
                word += text[at];
            }
        }
        if (isWindowsSwitch(word, "D=")) {
            anySwitch = true;
            line.destination = destinationFrom(text, start);
            if (line.destination.empty()) refuse(line, "/D= needs a folder");
            break;
        }
        if (word == kQuiet) {
            line.quiet = true;
        } else if (takeWindowsSwitch(word, line)) {
            anySwitch = true;
        } else {
            refuse(line, "unknown argument " + word);
        }
    }
    if (!anySwitch) {
        CommandLine today;
        today.quiet = text == kQuiet;
        return today;
    }
    return line;
}

CommandLine parsePosixArguments(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool anySwitch = false;
    const auto isSwitch = [](const std::string& word) {
        for (const char* name : {"-s", "-d", "--log", "--password-stdin", "--accept", "-h", "--help"}) {
            if (word == name) return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        anySwitch |= isSwitch(word);
        if (word == "-d" || word == "--log") {
            // A value that is itself a switch means the value was left out.
            const bool given = i + 1 < arguments.size() && !arguments[i + 1].empty() &&
                               !isSwitch(arguments[i + 1]) && arguments[i + 1] != kQuiet;
            if (!given) {
                refuse(line, word + (word == "-d" ? " needs a folder" : " needs a file"));
                continue;
            }
            (word == "-d" ? line.destination : line.log) = arguments[++i];
        } else if (word == kQuiet) {
            line.quiet = true;
        } else if (word == "-s") {
            line.silent = true;
        } else if (word == "--accept") {
            line.accept = true;
        } else if (word == "--password-stdin") {
            line.passwordFromInput = true;
        } else if (word == "-h" || word == "--help") {
            line.usage = true;
        } else {
            refuse(line, "unknown argument " + word);
        }
    }
    if (!anySwitch) {
        CommandLine today;
        today.quiet = arguments.size() == 1 && arguments[0] == kQuiet;
        return today;
    }
    return line;
}

std::string windowsUsage(const std::string& program) {
    return "Usage: " + program +
           " [/S] [/ACCEPT] [/P=-] [/LOG=FILE] [/D=FOLDER]\n"
           "\n"
           "Extracts the files of this self-extracting archive.\n"
           "\n"
           "  /S          silent: no window at all; a failure goes to the log and to\n"
           "              standard error\n"
           "  /D=FOLDER   extract into FOLDER, made when missing, without asking; the\n"
           "              last switch, it takes the rest of the line, blanks and all\n"
           "  /LOG=FILE   append to FILE (UTF-8) a line for each file made, the failure\n"
           "              and the exit code\n"
           "  /P=-        read the password as one line of standard input\n"
           "  /ACCEPT     accept the licence without showing it\n"
           "  /?          show this text\n"
           "  -q          no confirmation, destination or progress window\n"
           "\n"
           "Switches take / or - and any case.  Exit codes: 0 done, 1 cancelled or the\n"
           "licence declined, 2 a failure, 3 a wrong command line; after a program run\n"
           "from the package, that program's exit code.\n";
}

std::string posixUsage(const std::string& program) {
    return "Usage: " + program +
           " [-s] [--accept] [--password-stdin] [--log FILE] [-d DIR]\n"
           "\n"
           "Extracts the files of this self-extracting archive.\n"
           "\n"
           "  -s                silent: no question and no progress line; a failure goes\n"
           "                    to the log and to standard error\n"
           "  -d DIR            extract into DIR, made when missing, without asking\n"
           "  --log FILE        append to FILE (UTF-8) a line for each file made, the\n"
           "                    failure and the exit code\n"
           "  --password-stdin  read the password as one line of standard input\n"
           "  --accept          accept the licence without showing it\n"
           "  -h, --help        show this text\n"
           "  -q                no confirmation, destination question or progress line\n"
           "\n"
           "Exit codes: 0 done, 1 cancelled or the licence declined, 2 a failure, 3 a\n"
           "wrong command line; after a program run from the package, that program's\n"
           "exit code.\n";
}

}  // namespace sfx
