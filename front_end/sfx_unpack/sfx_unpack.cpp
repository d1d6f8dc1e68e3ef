// sfx-unpack: unpacks a self-extractor, or a plain Zip file, without
// running it.
//
//   sfx-unpack [--password-stdin] [--jobs N] ARCHIVE [DEST]
//
// It drives the same unpacker as the self-extractor: a file that carries
// the 32-byte marker is read from the archive start the marker gives, any
// other file as a Zip archive from its first byte.  Each output path is
// printed as it is created, and so is every path that had to differ from
// the entry's name.  Exit codes are the self-extractor's: 0 done,
// 1 cancelled, 2 a failure of the system's exception family (printed to
// standard error as module + " exception: " + message + ".", and on a
// second line the entry it came at), 3 anything else.  An interrupt
// (Ctrl-C, SIGTERM, SIGHUP, SIGPIPE) cancels: the file being written goes.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "engine/wiped_string.h"
#include "file_system/file.h"
#include "file_system/platform.h"
#include "front_end/locator/executable_marker.h"
#include "front_end/locator/marked_executable_parser.h"

namespace {

enum ExitCode { kDone = 0, kCancelled = 1, kFailure = 2, kOtherFailure = 3 };

const char kHelp[] =
    "Usage: sfx-unpack [--password-stdin] [--jobs N] ARCHIVE [DEST]\n"
    "\n"
    "Unpacks the Zip archive inside the self-extractor ARCHIVE, or the plain Zip\n"
    "file ARCHIVE, below the folder DEST (default: the current folder), without\n"
    "running anything.  Nothing that exists is overwritten: a file or top-level\n"
    "folder whose name is taken gets a numbered name (name_1.ext, ...).  Every\n"
    "entry's CRC-32 is checked; a file that fails is deleted.\n"
    "\n"
    "  --password-stdin  read the password of encrypted entries as one line from\n"
    "                    standard input (it is never taken from the command line;\n"
    "                    at most 4095 bytes)\n"
    "  --jobs N          decode on at most N threads (default: one for every\n"
    "                    processor, up to 4; 1: on one thread alone)\n"
    "  --help            show this text\n"
    "\n"
    "Each output path is printed as it is created; \"renamed to PATH\" follows when\n"
    "the name had to change.  Exit codes: 0 done, 1 cancelled (Ctrl-C or another\n"
    "interrupt: the file being written is removed), 2 failure (the reason, and\n"
    "the entry it came at, are printed to standard error), 3 any other failure.\n";

struct Options {
    bool passwordFromStdin = false;
    unsigned jobs = 0;  // 0: the reader's choice
    std::string archive;
    std::string destination = ".";
};

// Every line the program prints, as UTF-8 text: on a Windows console as
// its characters, to a pipe or a file as UTF-8.
void print(const std::string& line) { io::platform::writeText(io::platform::TextStream::output, line + "\n"); }
void printError(const std::string& line) { io::platform::writeText(io::platform::TextStream::error, line + "\n"); }

// False (after a message) when the command line (the program's name, then
// its arguments, as UTF-8) is not usable.
bool parse(const std::vector<std::string>& arguments, Options& options, bool& help) {
    int positional = 0;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--help") {
            help = true;
            return true;
        }
        if (arg == "--password-stdin") {
            options.passwordFromStdin = true;
        } else if (arg == "--jobs") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : "";
            char* end = nullptr;
            const unsigned long jobs = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || jobs < 1 || jobs > 1024) {
                printError("sfx-unpack: --jobs needs a number from 1 to 1024 (see --help)");
                return false;
            }
            options.jobs = static_cast<unsigned>(jobs);
        } else if (arg.size() > 1 && arg[0] == '-' && positional == 0) {
            printError("sfx-unpack: unknown option " + arg + " (see --help)");
            return false;
        } else if (positional == 0) {
            options.archive = arg;
            ++positional;
        } else if (positional == 1) {
            options.destination = arg;
            ++positional;
        } else {
            printError("sfx-unpack: too many arguments (see --help)");
            return false;
        }
    }
    if (positional == 0) {
        printError("sfx-unpack: no archive given (see --help)");
        return false;
    }
    return true;
}

// Where the archive starts: behind the marker when the file carries one
// (found exactly as the self-extractor finds it), else at the first byte.
std::uint32_t archiveStart(const std::string& path) {
    MarkedExecutableParser parser(path);
    const std::uint32_t offset = parser.archiveOffset();
    parser.close();
    if (offset != sfx::kMarkerLength) return offset;
    // 32 is both "marker at offset 0" and "no marker": look at the start.
    io::File file;
    file.open(path);
    std::uint8_t head[sfx::kMarkerLength] = {};
    const std::uint32_t got = file.read(head, sizeof head);
    file.close();
    const bool marked =
        got == sizeof head && std::memcmp(head, sfx::kMarker.bytes, sizeof head) == 0;
    return marked ? offset : 0;
}

bool printStartingFile(std::uint32_t, void* unpacker) {
    print(static_cast<morva5::Unpacker*>(unpacker)->file().name);
    return true;
}

bool printChangedName(const char* path, void*) {
    print(std::string("renamed to ") + path);
    return true;
}

// An interrupt answers the next query false: the extraction stops as by
// Cancel, its partial file removed.
bool goOnUnlessInterrupted(std::uint32_t, void*) { return !io::platform::interrupted(); }

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!parse(io::platform::commandLineArguments(argc, argv), options, help)) return kOtherFailure;
    if (help) {
        io::platform::writeText(io::platform::TextStream::output, kHelp);
        return kDone;
    }
    io::platform::catchInterrupts();
    morva5::Unpacker unpacker;
    try {
        unpacker.setDestination(options.destination);
        unpacker.setJobs(options.jobs);
        if (options.passwordFromStdin) unpacker.setPassword(morva5::readPasswordLine(io::platform::standardInput()));
        unpacker.events().fileStarting.add(goOnUnlessInterrupted, nullptr);
        unpacker.events().fileStarting.add(printStartingFile, &unpacker);
        unpacker.events().outputNameChanged.add(printChangedName, &unpacker);
        unpacker.events().progress.add(goOnUnlessInterrupted, nullptr);

        unpacker.open(options.archive);
        unpacker.archive().startOffset = archiveStart(options.archive);
        unpacker.decode();
        unpacker.close();
        return kDone;
    } catch (const vellox5::exception::Evacuation&) {
        return kCancelled;
    } catch (const un::exception& e) {
        printError(e.module() + " exception: " + e.message() + ".");
        // Where it came: the entry, and its method.
        if (const std::string entry = unpacker.file().description(); !entry.empty()) printError(entry);
        return kFailure;
    } catch (const std::exception& e) {
        printError(std::string("sfx-unpack: ") + e.what());
        return kOtherFailure;
    } catch (...) {
        return kOtherFailure;
    }
}
