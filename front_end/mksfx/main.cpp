// mksfx: turns a Zip file into a self-extractor.
//
//   mksfx [options] ARCHIVE.zip OUTPUT
//
// Errors are one line on standard error and exit code 2.
#include "engine/exceptions.h"
#include "front_end/mksfx/archive_check.h"
#include "front_end/mksfx/self_extractor_writer.h"
#include "front_end/mksfx/stub_image.h"
#include "front_end/mksfx/utf8_path.h"
#include "file_system/platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 2;

const char* const kUsage =
    "Usage: mksfx [options] ARCHIVE.zip OUTPUT\n"
    "\n"
    "Writes OUTPUT: a copy of the self-extractor stub, zero padding to the next\n"
    "512-byte boundary, the 32-byte marker, and ARCHIVE.zip unchanged.  The\n"
    "stub's settings are patched in the copy.  Nothing is written when the\n"
    "stub or the archive would not work: every entry must pass the checks the\n"
    "stub makes before it extracts (compression method, version needed, one\n"
    "disk).\n"
    "\n"
    "Options:\n"
    "  --stub FILE               the stub to copy (default: sfx-stub.exe built\n"
    "                            beside mksfx, the Windows stub); the Linux\n"
    "                            stub sfx-stub makes a Linux self-extractor\n"
    "  --destination WHERE       the folder proposed for the extraction:\n"
    "                              current   the current folder (default)\n"
    "                              windows   the Windows folder\n"
    "                              system    the system folder\n"
    "                              temp      the temporary folder\n"
    "                              PATH      this folder (at most 259 characters;\n"
    "                                        write .\\temp for a folder named temp)\n"
    "  --destination-code N      store the raw folder code N (0-255) with no path;\n"
    "                            codes other than 1 to 4 mean the current folder\n"
    "  --no-destination-setting  leave out the destination setting altogether\n"
    "                            (the current folder)\n"
    "  --no-confirmation         skip the \"Do you wish to continue\" question\n"
    "  --no-destination-dialog   skip the destination question (use the setting)\n"
    "  --no-password-dialog      never ask for a password (encrypted entries\n"
    "                            then fail with \"bad password\")\n"
    "  --no-progress             show no progress window\n"
    "  --jobs N                  decode on at most N threads (0-255; 0, the\n"
    "                            default: one for every processor, up to 4)\n"
    "  --help                    show this text\n"
    "\n"
    "The self-extractor, started with the single argument -q, runs without the\n"
    "confirmation, destination and progress steps.  Its exit codes: 0 done,\n"
    "1 cancelled, 2 failure (shown in a message box), 3 any other failure.\n";

struct Options {
    std::string stub;
    std::optional<std::uint8_t> destinationCode;
    std::string destinationPath;
    bool removeDestination = false;
    bool skip[sfx::kStepCount] = {};
    std::optional<std::uint8_t> jobs;
    std::string archive;
    std::string output;
};

[[noreturn]] void fail(const std::string& message) { throw un::exception(message, "mksfx"); }

// arguments: the program's name, then its arguments, as UTF-8.
Options parse(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size()) fail("option " + argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            io::platform::writeText(io::platform::TextStream::output, kUsage);
            std::exit(kExitDone);
        } else if (argument == "--stub") {
            options.stub = value();
        } else if (argument == "--destination") {
            const std::string where = value();
            options.destinationPath.clear();
            if (where == "current")
                options.destinationCode = sfx::kCurrentFolder;
            else if (where == "windows")
                options.destinationCode = sfx::kWindowsFolder;
            else if (where == "system")
                options.destinationCode = sfx::kSystemFolder;
            else if (where == "temp")
                options.destinationCode = sfx::kTemporaryFolder;
            else if (where.empty())
                fail("--destination needs a folder");
            else {
                options.destinationCode = sfx::kStoredPath;
                options.destinationPath = where;
            }
        } else if (argument == "--destination-code") {
            const std::string code = value();
            char* end = nullptr;
            const unsigned long number = std::strtoul(code.c_str(), &end, 10);
            if (code.empty() || *end != '\0' || number > 255) fail("--destination-code needs a number from 0 to 255");
            options.destinationCode = static_cast<std::uint8_t>(number);
            options.destinationPath.clear();
        } else if (argument == "--no-destination-setting") {
            options.removeDestination = true;
        } else if (argument == "--no-confirmation") {
            options.skip[sfx::kConfirmationStep] = true;
        } else if (argument == "--no-destination-dialog") {
            options.skip[sfx::kDestinationStep] = true;
        } else if (argument == "--no-password-dialog") {
            options.skip[sfx::kPasswordStep] = true;
        } else if (argument == "--no-progress") {
            options.skip[sfx::kProgressStep] = true;
        } else if (argument == "--jobs") {
            const std::string jobs = value();
            char* end = nullptr;
            const unsigned long number = std::strtoul(jobs.c_str(), &end, 10);
            if (jobs.empty() || *end != '\0' || number > 255) fail("--jobs needs a number from 0 to 255");
            options.jobs = static_cast<std::uint8_t>(number);
        } else if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
            fail("unknown option " + argument + " (see mksfx --help)");
        } else {
            if (argument == "--") {
                operands.insert(operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                arguments.end());
                break;
            }
            operands.push_back(argument);
        }
    }
    if (operands.size() != 2) fail("expected ARCHIVE.zip and OUTPUT (see mksfx --help)");
    options.archive = operands[0];
    options.output = operands[1];
    if (options.removeDestination && options.destinationCode)
        fail("--no-destination-setting and --destination exclude each other");
    return options;
}

// The Windows stub built beside mksfx; a native mksfx also looks in the
// Windows build that sits beside its own build folder.
std::string defaultStub() {
    std::string self;
    if (!io::platform::moduleFileName(self)) fail("cannot find the stub; name one with --stub");
    const std::filesystem::path folder = sfx::utf8Path(self).parent_path();
    const std::filesystem::path candidates[] = {
        folder / "sfx-stub.exe",
        folder.parent_path().parent_path() / "windows" / "bin" / "sfx-stub.exe",
    };
    for (const auto& candidate : candidates)
        if (std::filesystem::is_regular_file(candidate)) return sfx::utf8Name(candidate);
    fail("cannot find sfx-stub.exe beside mksfx; name the stub with --stub");
}

std::vector<std::uint8_t> readWhole(const std::string& path, const char* what) {
    std::ifstream file(sfx::utf8Path(path), std::ios::binary);
    if (!file) fail(std::string("cannot open the ") + what + " " + path);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) fail(std::string("cannot read the ") + what + " " + path);
    return bytes;
}

// The entry a refusal came at, for the second line of the message.
std::string refusedEntry;

void build(const Options& options) {
    const std::string stubPath = options.stub.empty() ? defaultStub() : options.stub;
    sfx::StubImage stub(readWhole(stubPath, "stub"));
    if (options.destinationCode) stub.setDestination(*options.destinationCode, options.destinationPath);
    if (options.removeDestination) stub.removeDestination();
    for (std::size_t step = 0; step < sfx::kStepCount; ++step)
        if (options.skip[step]) stub.skipStep(static_cast<sfx::Step>(step));
    if (options.jobs) stub.setJobs(*options.jobs);
    stub.checkLocatable();
    sfx::checkArchive(options.archive, refusedEntry);

    std::error_code error;
    if (std::filesystem::equivalent(sfx::utf8Path(options.archive), sfx::utf8Path(options.output), error))
        fail("OUTPUT must not be the archive itself");
    std::ifstream archive(sfx::utf8Path(options.archive), std::ios::binary);
    if (!archive) fail("cannot open the archive " + options.archive);
    {
        std::ofstream output(sfx::utf8Path(options.output), std::ios::binary | std::ios::trunc);
        if (!output) fail("cannot create " + options.output);
        try {
            sfx::SelfExtractorWriter::write(stub.bytes(), archive, output);
        } catch (...) {
            output.close();
            std::filesystem::remove(sfx::utf8Path(options.output), error);
            throw;
        }
    }
    if (stub.kind() == sfx::StubImage::Kind::posix) {
        using std::filesystem::perms;
        std::filesystem::permissions(sfx::utf8Path(options.output),
                                     perms::owner_exec | perms::group_exec | perms::others_exec,
                                     std::filesystem::perm_options::add, error);
    }
}

void printError(const std::string& text) { io::platform::writeText(io::platform::TextStream::error, text); }

}  // namespace

int main(int argc, char** argv) {
    try {
        build(parse(io::platform::commandLineArguments(argc, argv)));
        return kExitDone;
    } catch (const un::exception& failure) {
        if (failure.module() == "mksfx")
            printError("mksfx: " + failure.message() + "\n");
        else
            printError("mksfx: " + failure.module() + " exception: " + failure.message() + ".\n" +
                       (failure.reason().empty() ? "" : "mksfx: " + failure.reason() + "\n") +
                       (refusedEntry.empty() ? "" : "mksfx: " + refusedEntry + "\n"));
    } catch (const std::exception& failure) {
        printError(std::string("mksfx: ") + failure.what() + "\n");
    }
    return kExitFailed;
}
