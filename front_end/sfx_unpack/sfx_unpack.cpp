// sfx-unpack: unpacks a self-extractor, or a plain Zip file, without
// running it.
//
//   sfx-unpack [--password-stdin] [--jobs N] ARCHIVE [DEST]
//   sfx-unpack --info ARCHIVE
//
// It drives the same unpacker as the self-extractor: a file that carries
// the 32-byte marker is read from the archive start the marker gives, any
// other file as a Zip archive from its first byte.  Each output path is
// printed as it is created, and so is every path that had to differ from
// the entry's name.  Exit codes are the self-extractor's: 0 done,
// 1 cancelled, 2 a failure of the system's exception family (printed to
// standard error as module + " exception: " + message + ".", then the
// system's reason on a line of its own when a system call failed, and on
// the last line the entry it came at), 3 anything else.  An interrupt
// (Ctrl-C, SIGTERM, SIGHUP, SIGPIPE) cancels: the file being written goes.
// --info extracts nothing: it prints what the file is, where its archive
// starts, its entries and every setting its stub carries.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "engine/wiped_string.h"
#include "file_system/file.h"
#include "file_system/platform.h"
#include "front_end/locator/executable_marker.h"
#include "front_end/locator/marked_executable_parser.h"
#include "front_end/mksfx/archive_check.h"
#include "front_end/mksfx/stub_image.h"
#include "front_end/mksfx/utf8_path.h"

namespace {

enum ExitCode { kDone = 0, kCancelled = 1, kFailure = 2, kOtherFailure = 3 };

const char kHelp[] =
    "Usage: sfx-unpack [--password-stdin] [--jobs N] ARCHIVE [DEST]\n"
    "       sfx-unpack --info ARCHIVE\n"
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
    "                    processor, up to 4, or 8 for pieced entries, or all\n"
    "                    of them for AES entries; 1: on one thread alone)\n"
    "  --info            unpack nothing: print the kind of ARCHIVE, where its\n"
    "                    archive starts, its entries and every setting of its\n"
    "                    stub (title, licence, program to run, overwrite policy,\n"
    "                    destination, steps, jobs, icon, version texts, ...)\n"
    "  --help            show this text\n"
    "\n"
    "Each output path is printed as it is created; \"renamed to PATH\" follows when\n"
    "the name had to change.  Exit codes: 0 done, 1 cancelled (Ctrl-C or another\n"
    "interrupt: the file being written is removed), 2 failure (the reason, and\n"
    "the entry it came at, are printed to standard error), 3 any other failure.\n";

struct Options {
    bool info = false;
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
        if (arg == "--info") {
            options.info = true;
        } else if (arg == "--password-stdin") {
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
    if (options.info && (positional > 1 || options.passwordFromStdin || options.jobs != 0)) {
        printError("sfx-unpack: --info takes the archive alone (see --help)");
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

// ------------------------------------------------------------------ --info

std::string yesNo(bool value) { return value ? "yes" : "no"; }

std::string orNotSet(const std::string& text) { return text.empty() ? "(not set)" : text; }

std::string describeDestination(const sfx::Destination& destination) {
    switch (destination.code) {
    case sfx::kCurrentFolder: return "the current folder";
    case sfx::kWindowsFolder: return "the Windows folder";
    case sfx::kSystemFolder: return "the system folder";
    case sfx::kTemporaryFolder: return "the temporary folder";
    case sfx::kStoredPath:
        return destination.path.empty() ? "the folder that holds the self-extractor" : destination.path;
    default: return "code " + std::to_string(destination.code) + " (the current folder)";
    }
}

// The stub's part of a self-extractor: its bytes up to the marker.
std::vector<std::uint8_t> stubPart(const std::string& path, std::uint32_t archiveOffset) {
    std::ifstream file(sfx::utf8Path(path), std::ios::binary);
    std::vector<std::uint8_t> bytes(archiveOffset - sfx::kMarkerLength);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw un::exception("cannot read " + path, "sfx-unpack");
    return bytes;
}

void describeStub(const sfx::StubImage& stub) {
    const bool windows = stub.kind() == sfx::StubImage::Kind::windows;
    print(std::string("stub: ") + (windows ? "Windows (PE)" : "Linux (ELF)"));
    print("destination: " + describeDestination(stub.destination()));
    const char* const steps[sfx::kStepCount] = {"confirmation", "destination dialog", "password dialog", "progress"};
    for (std::size_t step = 0; step < sfx::kStepCount; ++step)
        print(std::string(steps[step]) + ": " + (stub.stepShown(static_cast<sfx::Step>(step)) ? "shown" : "skipped"));
    const unsigned jobs = stub.jobs();
    print("jobs: " + std::to_string(jobs) + (jobs == sfx::kJobsForEveryProcessor ? " (one for every processor)" : ""));
    const sfx::PackageSettings settings = stub.settings();
    print("title: " + orNotSet(settings.title));
    print("text: " + orNotSet(settings.text));
    print("licence: " + (settings.licence.empty() ? "(not set)" : std::to_string(settings.licence.size()) + " bytes"));
    print("run: " + orNotSet(settings.run));
    print("temporary mode: " + yesNo(settings.temporaryMode));
    print(std::string("overwrite: ") + sfx::overwriteWord(settings.overwrite));
    print("finish message: " + yesNo(settings.finishMessage));
    if (!windows) return;
    std::string sizes;
    for (const sfx::GroupIconEntry& image : stub.icon())
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(image.width) + "x" + std::to_string(image.height);
    print("icon: " + orNotSet(sizes));
    if (const std::optional<sfx::VersionInfo> version = stub.version()) {
        std::map<std::string, std::string> texts = version->texts();
        print("product: " + orNotSet(texts[sfx::kProductName]));
        print("company: " + orNotSet(texts[sfx::kCompanyName]));
        print("description: " + orNotSet(texts[sfx::kFileDescription]));
        print("file version: " + sfx::versionText(version->fileVersion()) + " (text " +
              orNotSet(texts[sfx::kFileVersion]) + ")");
        print("product version: " + sfx::versionText(version->productVersion()) + " (text " +
              orNotSet(texts[sfx::kProductVersion]) + ")");
    }
    print("signed: " + yesNo(stub.isSigned()));
}

// The file entries that are encrypted, with how, as the scan lists them.
class EncryptedEntries {
public:
    explicit EncryptedEntries(morva5::Unpacker& unpacker) : unpacker_(unpacker) {
        unpacker.events().fileListed.add(fileListed, this);
    }
    EncryptedEntries(const EncryptedEntries&) = delete;
    EncryptedEntries& operator=(const EncryptedEntries&) = delete;

    // "NAME (HOW)" for each.
    const std::vector<std::string>& entries() const { return entries_; }

private:
    static bool fileListed(std::uint32_t, void* list) {
        auto* self = static_cast<EncryptedEntries*>(list);
        const morva5::FileInfo& file = self->unpacker_.file();
        if (!file.encryption.empty()) self->entries_.push_back(file.entryName + " (" + file.encryption + ")");
        return true;
    }

    morva5::Unpacker& unpacker_;
    std::vector<std::string> entries_;
};

// What the file is, where its archive starts, its entries, and what its
// stub carries.
void describe(const std::string& path) {
    const std::uint32_t offset = archiveStart(path);
    print("file: " + path);
    if (offset == 0) {
        print("kind: a plain Zip archive, no self-extractor");
    } else {
        print("kind: a self-extractor");
        print("archive offset: " + std::to_string(offset));
    }
    morva5::Unpacker unpacker;
    const sfx::ArchiveListing listing(unpacker);
    const EncryptedEntries encrypted(unpacker);
    unpacker.open(path);
    unpacker.archive().startOffset = offset;
    unpacker.scan();
    unpacker.close();
    const sfx::ArchiveEntries& entries = listing.entries();
    print("entries: " + std::to_string(entries.count()) + " (" + std::to_string(entries.files.size()) + " files, " +
          std::to_string(entries.folders) + " folders)");
    print("encrypted: " + std::to_string(encrypted.entries().size()) + " of " + std::to_string(entries.files.size()) +
          " files");
    for (const std::string& entry : encrypted.entries()) print("encrypted file: " + entry);
    if (offset == 0) return;
    std::optional<sfx::StubImage> stub;
    try {
        stub.emplace(stubPart(path, offset));
    } catch (const un::exception& failure) {
        // Not a stub of ours (one made by hand, say): its archive is read
        // all the same.
        if (failure.module() != "mksfx") throw;
        print("stub: not one of this system's (" + failure.message() + ")");
        return;
    }
    describeStub(*stub);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!parse(io::platform::commandLineArguments(argc, argv), options, help)) return kOtherFailure;
    if (help) {
        io::platform::writeText(io::platform::TextStream::output, kHelp);
        return kDone;
    }
    if (options.info) {
        try {
            describe(options.archive);
            return kDone;
        } catch (const un::exception& e) {
            printError(e.module() + " exception: " + e.message() + ".");
            return kFailure;
        }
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
        printError(e.text());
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
