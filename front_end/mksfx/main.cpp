// mksfx: makes a self-extractor from files and folders, or from a Zip file.
//
//   mksfx [options] INPUT... OUTPUT
//
// Errors are one line on standard error (two when the refusal names an
// entry) and exit code 2, with OUTPUT untouched: the self-extractor is
// written under a temporary name beside OUTPUT and renamed at the end.
// Success is one line on standard output.
#include "engine/exceptions.h"
#include "engine/wiped_string.h"
#include "file_system/file.h"
#include "file_system/platform.h"
#include "file_system/random_file.h"
#include "file_system/threads.h"
#include "front_end/mksfx/archive_builder.h"
#include "front_end/mksfx/archive_check.h"
#include "front_end/mksfx/builder_failure.h"
#include "front_end/mksfx/builder_platform.h"
#include "front_end/mksfx/exclude_pattern.h"
#include "front_end/mksfx/source_tree.h"
#include "front_end/mksfx/self_extractor_writer.h"
#include "front_end/mksfx/stub_image.h"
#include "front_end/mksfx/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Also the code of --help and --version, which leave from inside takeFlag. The codes 0 to 3 listed
// in kUsage are the self-extractor's, not those of mksfx.
constexpr int kExitDone = 0;
// Each failure that main catches ends in this one code; what went wrong shows only in the message
// on standard error.
constexpr int kExitFailed = 2;

// Printed by takeFlag as it stands; nothing in it is made from the option tables. It repeats rules
// kept elsewhere, such as the level 6 in Options, the limit of 255 in byteNumber and the folder
// names in setDestination, so a change to one of those needs a change here too.
const char* const kUsage =
    "Usage: mksfx [options] INPUT... OUTPUT\n"
    "\n"
    "Writes OUTPUT: a copy of the self-extractor stub, zero padding to the next\n"
    "512-byte boundary, the 32-byte marker, and a Zip archive.  INPUTs are files\n"
    "and folders, compressed into a new archive: a folder is stored with its\n"
    "name and everything below it, DIR/. stores what DIR holds at the top.  One\n"
    "INPUT whose name ends in .zip is an archive made elsewhere, appended\n"
    "unchanged once every entry passes the checks the stub makes before it\n"
    "extracts (compression method, version needed, one disk).  The stub's\n"
    "settings are written into the copy.  An existing OUTPUT is refused unless\n"
    "--force is given.\n"
    "\n"
    "Options (--name=VALUE gives any value, also one that starts with --):\n"
    "  -0 ... -9                 how hard to compress: -0 stores, -1 is fastest,\n"
    "                            -9 smallest; the default is -6\n"
    "  --exclude PATTERN         leave out the files and folders whose stored name\n"
    "                            matches (repeatable): * and ? within a name, [...]\n"
    "                            one of a set; without / the pattern is matched\n"
    "                            against the last name at any depth, with / against\n"
    "                            the whole name; a trailing / matches folders only;\n"
    "                            a folder left out takes everything below it along\n"
    "  --archive-only            write the Zip archive alone, without a stub\n"
    "  --build-jobs N            compress on N threads (0, the default: one for\n"
    "                            every processor); the archive is the same for any N\n"
    "  --encrypt                 encrypt every file's contents with AES-256 (WinZip\n"
    "                            AE-2); names, sizes, times and the settings stay\n"
    "                            readable.  The password is typed twice on the\n"
    "                            terminal, without echo\n"
    "  --password-stdin          with --encrypt: read the password as one line of\n"
    "                            standard input instead (at most 4095 bytes)\n"
    "  --stub FILE               the stub to copy (default: sfx-stub.exe built\n"
    "                            beside mksfx, the Windows stub); the Linux\n"
    "                            stub sfx-stub makes a Linux self-extractor\n"
    "  --force                   replace OUTPUT when it exists\n"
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
    "  --jobs N                  the self-extractor decodes on at most N threads\n"
    "                            (0-255; 0, the default: one for every processor,\n"
    "                            up to 4, or 8 for pieced entries, or all of\n"
    "                            them for AES entries)\n"
    "  --title TEXT              the caption of every window\n"
    "  --text TEXT               the question of the confirmation\n"
    "  --licence FILE            a licence (UTF-8 text) to accept before anything\n"
    "                            is extracted\n"
    "  --run \"PROGRAM [ARGS]\"    run PROGRAM, a file entry of the archive named\n"
    "                            relative to the destination, after a successful\n"
    "                            extraction; its exit code becomes the\n"
    "                            self-extractor's (\"...\" groups blanks)\n"
    "  --temp-mode               with --run: extract into a new temporary folder,\n"
    "                            run, then remove the folder\n"
    "  --overwrite POLICY        existing files: never (numbered variants, the\n"
    "                            default), replace, or newer (replace only by an\n"
    "                            entry more than 2 s newer, else skip)\n"
    "  --finish-message          say where the files went at the end\n"
    "  --icon FILE.ico           the icon (every image of 16 to 256 pixels, BMP or\n"
    "                            PNG); Windows stub only\n"
    "  --product TEXT            the version resource's ProductName\n"
    "  --company TEXT            its CompanyName\n"
    "  --description TEXT        its FileDescription\n"
    "  --file-version A.B.C.D    its file and product version, numbers and texts\n"
    "  --version                 show the version of mksfx\n"
    "  --help                    show this text\n"
    "\n"
    "With SOURCE_DATE_EPOCH set, no time stored is later than it, and the DOS\n"
    "times are in UTC: the same files give the same archive anywhere.\n"
    "\n"
    "The self-extractor, started with the single argument -q, runs without the\n"
    "confirmation, destination and progress steps.  Its exit codes: 0 done,\n"
    "1 cancelled, 2 failure (shown in a message box), 3 any other failure.\n";

// parse fills this once, and the steps after it take it const. destinationCode, jobs and version
// are optional to tell an option left out from one given as 0: configuredStub sets only what was
// given, and otherwise the copy keeps what the stub already carries.
struct Options {
    std::string stub;
    bool force = false;
    std::optional<std::uint8_t> destinationCode;
    // Holds a path only while destinationCode is kStoredPath; setDestination and
    // --destination-code clear it for any other choice.
    std::string destinationPath;
    bool removeDestination = false;
    // Indexed by sfx::Step: configuredStub casts each index back to a Step, so the index and the
    // enumeration must keep the same order.
    bool skip[sfx::kStepCount] = {};
    std::optional<std::uint8_t> jobs;
    sfx::PackageSettings settings;
    std::string licenceFile;
    std::string icon;
    std::optional<sfx::VersionNumber> version;
    std::map<std::string, std::string> versionTexts;  // by key of the version resource
    std::vector<std::string> given;                   // the settings' options, for the closing line
    // Unlike given, this list and stubGiven keep repeats. parse needs only to know whether they
    // are empty and which option came first, to name it in a refusal.
    std::vector<std::string> builderGiven;            // the options of a new archive's making
    std::vector<std::string> stubGiven;               // the options of the stub and its settings
    std::vector<std::string> inputs;
    std::vector<std::string> excludes;
    bool archiveOnly = false;
    bool encrypt = false;
    bool passwordStdin = false;
    int level = 6;
    // Here left out and 0 mean the same, one thread for every processor; buildArchive folds the
    // two together.
    std::optional<std::uint8_t> buildJobs;
    std::string output;

    // Whether the one INPUT is a Zip file to append as it is.
    bool appendsArchive() const;
};

using sfx::fail;

void print(io::platform::TextStream stream, const std::string& text) { io::platform::writeText(stream, text); }

// Used for --destination-code, --jobs and --build-jobs. The option's name is passed along only for
// the message.
std::uint8_t byteNumber(const std::string& option, const std::string& text) {
    char* end = nullptr;
    // strtoul stops at the first character it cannot use, so *end catches "12x". An empty text
    // leaves nothing behind and would pass as 0, hence its own test. A number too large for
    // unsigned long comes back as the largest one and fails the range test, as 256 does.
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number > 255) fail(option + " needs a number from 0 to 255");
    return static_cast<std::uint8_t>(number);
}

// A text of the settings: not empty, UTF-8.
std::string settingText(const std::string& option, const std::string& text) {
    if (text.empty()) fail(option + " needs a text");
    if (!sfx::utf8Characters(text)) fail(option + " is not UTF-8 text");
    return text;
}

// The names are compared exactly: "temp" gives kTemporaryFolder, while "Temp" and ".\temp" are
// stored as paths.
void setDestination(Options& options, const std::string& where) {
    static const std::map<std::string, std::uint8_t> kNamed = {{"current", sfx::kCurrentFolder},
                                                               {"windows", sfx::kWindowsFolder},
                                                               {"system", sfx::kSystemFolder},
                                                               {"temp", sfx::kTemporaryFolder}};
    // An earlier --destination may have left a path. Without this, "--destination C:\Out
    // --destination windows" would hand the stub the Windows folder's code together with C:\Out.
    options.destinationPath.clear();
    if (const auto named = kNamed.find(where); named != kNamed.end()) {
        options.destinationCode = named->second;
    } else if (where.empty()) {
        fail("--destination needs a folder");
    } else {
        options.destinationCode = sfx::kStoredPath;
        options.destinationPath = where;
    }
}

// An option that takes a value, stored in options.
void takeValue(Options& options, const std::string& option, const std::string& value) {
    sfx::PackageSettings& settings = options.settings;
    if (option == "--stub") {
        options.stub = value;
    } else if (option == "--destination") {
        setDestination(options, value);
    } else if (option == "--destination-code") {
        options.destinationCode = byteNumber(option, value);
        // The last of --destination and --destination-code wins, so a path from before must not
        // stay beside the raw code.
        options.destinationPath.clear();
    } else if (option == "--jobs") {
        options.jobs = byteNumber(option, value);
    } else if (option == "--build-jobs") {
        options.buildJobs = byteNumber(option, value);
    } else if (option == "--exclude") {
        options.excludes.push_back(value);
    } else if (option == "--title") {
        settings.title = settingText(option, value);
    } else if (option == "--text") {
        settings.text = settingText(option, value);
    } else if (option == "--licence") {
        options.licenceFile = value;
    } else if (option == "--run") {
        settings.run = settingText(option, value);
    } else if (option == "--overwrite") {
        // overwritePolicy returns false for a word it does not know; otherwise the policy arrives
        // through the second argument.
        if (!sfx::overwritePolicy(value, settings.overwrite))
            fail("--overwrite needs never, replace or newer, not " + value);
    } else if (option == "--icon") {
        options.icon = value;
    } else if (option == "--product") {
        // The map holds one text for each key, so a repeated option replaces the text given
        // before.
        options.versionTexts[sfx::kProductName] = settingText(option, value);
    } else if (option == "--company") {
        options.versionTexts[sfx::kCompanyName] = settingText(option, value);
    } else if (option == "--description") {
        options.versionTexts[sfx::kFileDescription] = settingText(option, value);
    } else if (option == "--file-version") {
        options.version = sfx::parseVersionNumber(value);
        if (!options.version) fail("--file-version needs four numbers from 0 to 65535, A.B.C.D, not " + value);
    }
}

// An option without a value.
void takeFlag(Options& options, const std::string& option) {
    // These two end the program from within parse. Arguments after them are never looked at, while
    // a bad one before them has already failed.
    if (option == "--help" || option == "-h") {
        print(io::platform::TextStream::output, kUsage);
        std::exit(kExitDone);
    } else if (option == "--version") {
        print(io::platform::TextStream::output, "mksfx " SFX_VERSION "\n");
        std::exit(kExitDone);
    } else if (option == "--force") {
        options.force = true;
    } else if (option == "--no-destination-setting") {
        options.removeDestination = true;
    } else if (option == "--no-confirmation") {
        options.skip[sfx::kConfirmationStep] = true;
    } else if (option == "--no-destination-dialog") {
        options.skip[sfx::kDestinationStep] = true;
    } else if (option == "--no-password-dialog") {
        options.skip[sfx::kPasswordStep] = true;
    } else if (option == "--no-progress") {
        options.skip[sfx::kProgressStep] = true;
    } else if (option == "--temp-mode") {
        options.settings.temporaryMode = true;
    } else if (option == "--finish-message") {
        options.settings.finishMessage = true;
    } else if (option == "--archive-only") {
        options.archiveOnly = true;
    } else if (option == "--encrypt") {
        options.encrypt = true;
    } else if (option == "--password-stdin") {
        options.passwordStdin = true;
    } else if (option.size() == 2 && option[1] >= '0' && option[1] <= '9') {
        // The last level given wins: after "-1 -9" the level is '9' - '0' = 9.
        options.level = option[1] - '0';
    }
}

// Must list the same names as the branches of takeValue. A name only there is refused as unknown,
// and a name only here is accepted and does nothing, since takeValue ends without an else.
const char* const kValueOptions[] = {
    "--stub", "--destination", "--destination-code", "--jobs", "--title", "--text", "--licence", "--run",
    "--overwrite", "--icon", "--product", "--company", "--description", "--file-version", "--exclude",
    "--build-jobs",
};
// The same pairing holds with takeFlag. The digits are listed one by one because parse compares
// whole names; takeFlag then reads the level from the character.
const char* const kFlagOptions[] = {
    "--help", "-h", "--version", "--force", "--no-destination-setting", "--no-confirmation",
    "--no-destination-dialog", "--no-password-dialog", "--no-progress", "--temp-mode", "--finish-message",
    "--archive-only", "--encrypt", "--password-stdin", "-0", "-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8", "-9",
};
// Options of a new archive's making, which an archive appended as it is
// has no use for.
const char* const kBuilderOptions[] = {
    "--exclude", "--build-jobs", "--encrypt", "--password-stdin", "-0", "-1", "-2", "-3", "-4", "-5", "-6", "-7",
    "-8", "-9",
};
// Options that change what the self-extractor does or shows.
const char* const kSettingOptions[] = {
    "--destination", "--destination-code", "--no-destination-setting", "--no-confirmation",
    "--no-destination-dialog", "--no-password-dialog", "--no-progress", "--jobs", "--title", "--text",
    "--licence", "--run", "--temp-mode", "--overwrite", "--finish-message", "--icon", "--product",
    "--company", "--description", "--file-version",
};

// N is deduced from the table passed in, so a table can grow without a count to keep in step. The
// comparison is between std::string and text, not between pointers.
template <std::size_t N>
bool isOneOf(const std::string& option, const char* const (&options)[N]) {
    return std::find(std::begin(options), std::end(options), option) != std::end(options);
}

// Format notes: "--name=VALUE" gives any value; a value in the next
// argument must not look like an option ("--destination --no-confirmation"
// is a missing value, not a path).
Options parse(const std::vector<std::string>& arguments) {
    // What concerns a single option is checked as it is taken. Conflicts between options wait
    // until the loop is over, so it makes no difference which of the two came first.
    Options options;
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            // After "--" everything is an operand, which is how a file whose name starts with a
            // dash can be given.
            operands.insert(operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        }
        // An empty argument and a lone "-" count as operands too.
        if (argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
            continue;
        }
        // Only arguments that start with "--" are split, and at the first "=": "--title=a=b" gives
        // the option --title and the value "a=b". For the others equals is npos, so substr keeps
        // the whole argument and "-9=x" is an unknown option.
        const std::size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
        const std::string option = argument.substr(0, equals);
        if (isOneOf(option, kValueOptions)) {
            std::string value;
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 >= arguments.size()) {
                fail("option " + option + " needs a value");
            } else if (arguments[i + 1].rfind("--", 0) == 0 || arguments[i + 1] == "-h") {
                fail("option " + option + " needs a value, and " + arguments[i + 1] + " is an option (write " +
                     option + "=VALUE for a value that starts with --)");
            } else {
                // A value with a single dash gets this far: "--title -5" sets the title "-5" and
                // leaves the level alone. The increment keeps the loop from reading the value
                // again as an argument of its own.
                value = arguments[++i];
            }
            takeValue(options, option, value);
        } else if (isOneOf(option, kFlagOptions)) {
            if (equals != std::string::npos) fail("option " + option + " takes no value");
            takeFlag(options, option);
        } else {
            fail("unknown option " + argument + " (see mksfx --help)");
        }
        // Each setting is listed once, where it was first given, however often it is repeated. The
        // names in kSettingOptions all start with two dashes, so substr(2) leaves the bare name
        // for the closing line.
        if (isOneOf(option, kSettingOptions) && std::find(options.given.begin(), options.given.end(), option.substr(2)) ==
                                                    options.given.end())
            options.given.push_back(option.substr(2));
        if (isOneOf(option, kBuilderOptions)) options.builderGiven.push_back(option);
        if (option == "--stub" || isOneOf(option, kSettingOptions)) options.stubGiven.push_back(option);
    }
    if (operands.size() < 2) fail("expected INPUT... and OUTPUT (see mksfx --help)");
    // The last operand is OUTPUT and the rest are INPUTs. They have to be in place before the
    // checks below, because appendsArchive reads inputs.
    options.output = operands.back();
    operands.pop_back();
    options.inputs = operands;
    if (options.archiveOnly && !options.stubGiven.empty())
        fail(options.stubGiven.front() + " sets the self-extractor, and --archive-only makes none");
    // appendsArchive is false with --archive-only, so "--archive-only -9 a.zip b.zip" passes here
    // and compresses a.zip like any other file.
    if (options.appendsArchive() && !options.builderGiven.empty())
        fail(options.builderGiven.front() + " is for files and folders to compress; " + options.inputs.front() +
             " is an archive, appended as it is");
    // destinationCode is set by --destination and by --destination-code, so this one test covers
    // both.
    if (options.removeDestination && options.destinationCode)
        fail("--no-destination-setting and --destination exclude each other");
    // An empty run means the option was not given, since settingText refuses an empty text.
    if (options.settings.temporaryMode && options.settings.run.empty()) fail("--temp-mode needs --run");
    if (options.passwordStdin && !options.encrypt) fail("--password-stdin is for --encrypt");
    return options;
}

// The Windows stub built beside mksfx; a native mksfx also looks in the
// Windows build that sits beside its own build folder.
std::string defaultStub() {
    // With mksfx in build/linux/bin, the first candidate is build/linux/bin/sfx-stub.exe. For the
    // second, two parent steps lead from that folder to build, which gives
    // build/windows/bin/sfx-stub.exe. The first that is a regular file is taken.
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

// The parameter what only names the file's role in the messages: "stub", "licence" or "icon".
std::vector<std::uint8_t> readWhole(const std::string& path, const char* what) {
    std::ifstream file(sfx::utf8Path(path), std::ios::binary);
    if (!file) fail(std::string("cannot open the ") + what + " " + path);
    // istreambuf_iterator hands over the raw characters, white space included, where
    // istream_iterator would skip it. The parentheses around the first argument keep the line from
    // being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) fail(std::string("cannot read the ") + what + " " + path);
    return bytes;
}

// The licence's text: UTF-8 without a NUL; a leading byte order mark,
// which editors write but nobody reads, is dropped.
std::string licenceText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readWhole(path, "licence");
    std::string text(bytes.begin(), bytes.end());
    // The mark goes before the test for emptiness, so a file that holds nothing but the mark is
    // refused as empty.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    if (text.empty()) fail("the licence " + path + " is empty");
    // NUL is a valid UTF-8 character, so the first test lets it through and it has to be looked
    // for separately.
    if (!sfx::utf8Characters(text) || text.find('\0') != std::string::npos)
        fail("the licence " + path + " is not UTF-8 text");
    return text;
}

// A name's components without empty ones and ".", joined by "/", as the
// extraction makes its path.
std::string cleanName(const std::string& name) {
    // Both slashes separate: ".\bin//tool.exe" becomes "bin/tool.exe". A component ".." is kept,
    // for checkRunProgram to refuse.
    std::string clean, component;
    // The loop runs one step past the last character, so that the end of the name closes the last
    // component as a slash would.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\') {
            component += name[i];
            continue;
        }
        if (!component.empty() && component != ".") clean += (clean.empty() ? "" : "/") + component;
        component.clear();
    }
    return clean;
}

// The program of --run must be one of the archive's files, named relative
// to the destination.
void checkRunProgram(const std::string& run, const std::vector<std::string>& files) {
    // splitRunCommand separates the program from its arguments; only the program is checked here.
    const std::string program = sfx::splitRunCommand(run).program;
    if (program.empty()) fail("--run needs a program");
    const bool drive = program.size() >= 2 && program[1] == ':';
    // Tested on the name as given, because cleanName drops a leading slash and would turn "/bin/x"
    // into the relative "bin/x". The drive test also catches "C:x", which has no slash at all.
    if (program[0] == '/' || program[0] == '\\' || drive)
        fail("--run: the program " + program + " is absolute; name it relative to the destination");
    const std::string clean = cleanName(program);
    // The four tests find ".." as the whole name, at the start, in the middle and at the end. A
    // name that merely contains two dots, such as "a/..b", passes.
    if (clean == ".." || clean.rfind("../", 0) == 0 || clean.find("/../") != std::string::npos ||
        (clean.size() >= 3 && clean.compare(clean.size() - 3, 3, "/..") == 0))
        fail("--run: the program " + program + " holds ..");
    // Both sides go through cleanName, so "bin\tool.exe" finds the entry "bin/tool.exe". Upper and
    // lower case must agree.
    if (std::none_of(files.begin(), files.end(), [&](const std::string& file) { return cleanName(file) == clean; }))
        fail("--run: the archive holds no file " + program);
}

// The entry a refusal came at, for the second line of the message.
std::string refusedEntry;

// Shared by appendArchive and buildArchive. The stub is read into memory and each change is made
// to that copy; the stub's file is only read.
sfx::StubImage configuredStub(const Options& options) {
    sfx::StubImage stub(readWhole(options.stub.empty() ? defaultStub() : options.stub, "stub"));
    // At most one of this line and the next takes effect, since parse refuses the two together.
    if (options.destinationCode) stub.setDestination(*options.destinationCode, options.destinationPath);
    if (options.removeDestination) stub.removeDestination();
    for (std::size_t step = 0; step < sfx::kStepCount; ++step)
        if (options.skip[step]) stub.skipStep(static_cast<sfx::Step>(step));
    if (options.jobs) stub.setJobs(*options.jobs);

    // A copy, because options is const and the licence's text is read from its file only now.
    sfx::PackageSettings settings = options.settings;
    if (!options.licenceFile.empty()) settings.licence = licenceText(options.licenceFile);
    const std::vector<std::uint8_t> record = sfx::encodeSettingsRecord(settings);
    // The size is known only after encoding: title, text, run and licence share the one limit, so
    // a long licence leaves less room for the others.
    if (record.size() > sfx::kSettingsRecordMaximum)
        fail("the settings take " + std::to_string(record.size()) + " bytes, more than the " +
             std::to_string(sfx::kSettingsRecordMaximum) + " a stub holds");
    // An empty record is not written, and the stub keeps its settings as they are.
    if (!record.empty()) stub.setSettings(record);

    if (!options.icon.empty()) {
        // Failures of mksfx's own get the option and the path put in front, as the messages of
        // readIconFile name no file. A failure from another module is passed on unchanged, so that
        // main can still show its module and reason.
        try {
            stub.setIcon(sfx::readIconFile(readWhole(options.icon, "icon")));
        } catch (const un::exception& failure) {
            if (failure.module() != "mksfx") throw;
            fail("--icon " + options.icon + ": " + failure.message());
        }
    }
    for (const auto& [key, text] : options.versionTexts) stub.setVersionText(key, text);
    if (options.version) stub.setVersionNumber(*options.version);
    return stub;
}

// parse uses this to refuse options that do not fit, and build to choose the way, so both follow
// the same rule. With several INPUTs a .zip among them is compressed like any other file.
bool Options::appendsArchive() const {
    if (archiveOnly || inputs.size() != 1) return false;
    const std::string& input = inputs.front();
    std::string suffix = input.size() >= 4 ? input.substr(input.size() - 4) : "";
    // Lowers ASCII letters only, without the locale, so "A.ZIP" counts as an archive too.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    sfx::platform::NodeStatus status;
    // A folder named x.zip is an input to compress. When the status cannot be read the name alone
    // decides, so a missing x.zip still takes the archive's way and fails there.
    return suffix == ".zip" && !(sfx::platform::nodeStatus(input, status) && status.kind == sfx::platform::NodeKind::folder);
}

// OUTPUT under a fresh name beside it, made only where that name is free,
// filled by write and renamed to OUTPUT once whole.  An interrupt (Ctrl-C)
// while it is written is a failure like any other: the temporary goes.
void writeOutput(const Options& options, const std::function<void(io::random::File&)>& write, bool executable) {
    // The callers have finished their checks by now, so a refused input leaves no temporary
    // behind.
    io::platform::catchInterrupts();
    std::random_device random;
    // Beside OUTPUT the temporary is in the same folder, so the rename at the end does not have to
    // cross file systems.
    const std::string temporary = options.output + "." + std::to_string(random()) + ".mksfx-part";
    io::random::File output;
    // Outside the try on purpose: if the name is already taken, the handler below must not remove
    // a file that this call did not make.
    output.createNew(temporary);
    std::error_code error;
    try {
        write(output);
        // Closed before the rename, as Windows does not in general let an open file be renamed.
        output.close();
        if (executable) {
            using std::filesystem::perms;
            // Adds the execute bits to those the file was created with; replacing them would take
            // away the owner's right to read it.
            std::filesystem::permissions(sfx::utf8Path(temporary),
                                         perms::owner_exec | perms::group_exec | perms::others_exec,
                                         std::filesystem::perm_options::add);
        }
        // This also replaces an existing OUTPUT. build has let one through only with --force, and
        // until this point the old file is whole.
        std::filesystem::rename(sfx::utf8Path(temporary), sfx::utf8Path(options.output));
    } catch (...) {
        // Reached a second time when permissions or rename threw after the close above. The file
        // is closed first so that it can be removed on Windows as well.
        output.close();
        // The error_code form does not throw, so a failed removal cannot take the place of the
        // failure being reported.
        std::filesystem::remove(sfx::utf8Path(temporary), error);
        throw;
    }
}

// Lists names without their values, in the order first given, such as "title, run".
std::string settingsList(const Options& options) {
    std::string settings;
    for (const std::string& name : options.given) settings += (settings.empty() ? "" : ", ") + name;
    return settings.empty() ? "none" : settings;
}

const char* kindOf(const sfx::StubImage& stub) {
    return stub.kind() == sfx::StubImage::Kind::windows ? "Windows self-extractor" : "Linux self-extractor";
}

// Today's way: a Zip file made elsewhere, checked and appended unchanged.
void appendArchive(const Options& options) {
    const std::string& archivePath = options.inputs.front();
    std::error_code error;
    // Compares the files and not the spelling of their paths, so "./a.zip" and "a.zip" are found
    // to be one. An OUTPUT that does not exist yet gives an error and the answer false, which lets
    // the work go on.
    if (std::filesystem::equivalent(sfx::utf8Path(archivePath), sfx::utf8Path(options.output), error))
        fail("OUTPUT must not be the archive itself");
    // Stub, archive and --run are all checked before writeOutput is called, so none of their
    // refusals touches the disk.
    const sfx::StubImage stub = configuredStub(options);
    const std::vector<std::uint8_t> image = stub.bytes();
    sfx::StubImage::checkLocatable(image);
    // Fills refusedEntry with the entry it stopped at. main prints it, since the exception itself
    // does not carry it.
    const sfx::ArchiveEntries entries = sfx::checkArchive(archivePath, refusedEntry);
    if (!options.settings.run.empty()) checkRunProgram(options.settings.run, entries.files);

    std::ifstream archive(sfx::utf8Path(archivePath), std::ios::binary);
    if (!archive) fail("cannot open the archive " + archivePath);
    writeOutput(options, [&](io::random::File& output) { sfx::SelfExtractorWriter::write(image, archive, output); },
                stub.kind() == sfx::StubImage::Kind::posix);
    print(io::platform::TextStream::output,
          options.output + ": " + kindOf(stub) + ", " +
              std::to_string(std::filesystem::file_size(sfx::utf8Path(options.output), error)) + " bytes, " +
              std::to_string(entries.count()) + " entries, settings: " + settingsList(options) + "\n");
}

// SOURCE_DATE_EPOCH (reproducible-builds.org): seconds since 1970 that no
// stored time may pass; then the DOS times are in UTC too, so that the
// archive does not depend on the machine's time zone.
std::optional<std::int64_t> sourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    // An empty value counts as not set.
    if (text == nullptr || *text == '\0') return std::nullopt;
    char* end = nullptr;
    // strtoll reports a number out of range only through errno and never resets it, so an old
    // value would look like a failure here.
    errno = 0;
    const long long seconds = std::strtoll(text, &end, 10);
    if (*end != '\0' || errno != 0) fail(std::string("SOURCE_DATE_EPOCH is not a number of seconds: ") + text);
    return seconds;
}

// The archive's size as a share of the input's: 500 bytes out of 2000 in gives "ratio 25.0%".
// Without any input bytes there is nothing to divide by, so a dash stands in; this happens when
// there are only folders or empty files.
std::string ratioText(const sfx::BuildTotals& totals) {
    if (totals.bytesIn == 0) return "ratio -";
    char text[32];
    std::snprintf(text, sizeof text, "ratio %.1f%%", 100.0 * static_cast<double>(totals.bytesOut) /
                                                         static_cast<double>(totals.bytesIn));
    return text;
}

// One password typed on the terminal, for the prompt.
morva5::WipedString typedPassword(const std::string& prompt) {
    morva5::WipedString password;
    switch (sfx::platform::readHiddenLine(prompt, morva5::kLongestPassword, password)) {
    case sfx::platform::HiddenLine::read:
        return password;
    case sfx::platform::HiddenLine::noTerminal:
        fail("--encrypt needs a password, and there is no terminal to ask on; give it as one line of standard "
             "input with --password-stdin");
    // Leaves the switch for the fail below it, which ends the function on each path that has no
    // password to return.
    case sfx::platform::HiddenLine::interrupted:
        break;
    }
    fail("interrupted");
}

// The password of --encrypt: never from the command line, where every
// process could read it.  An interrupt while it is typed restores the
// terminal and fails as any other.
morva5::WipedString encryptionPassword(const Options& options) {
    morva5::WipedString password;
    try {
        // Piped input is read once and not compared with a second line; only a password typed
        // without echo is asked for twice.
        if (options.passwordStdin) {
            password = morva5::readPasswordLine(io::platform::standardInput());
        } else {
            // writeOutput makes the same call, but only later, and the prompt already needs it.
            io::platform::catchInterrupts();
            password = typedPassword("Password for the archive: ");
            const morva5::WipedString again = typedPassword("The same password again: ");
            if (password.str() != again.str()) fail("the passwords do not match");
        }
        // Inside the try, so that a length the engine refuses is reported as a plain mksfx
        // message, without a module's name.
        morva5::checkPasswordLength(password.size());
    } catch (const vellox5::exception::BadArgument& failure) {
        fail(failure.message());
    }
    // Needed for both ways: two empty lines typed at the prompts match each other and get this
    // far.
    if (password.empty()) fail("the password is empty");
    // Readers derive the keys from the UTF-8 of what is typed: other bytes
    // could never be typed to open the archive.
    if (!sfx::utf8Characters(password.str())) fail("the password is not UTF-8 text");
    return password;
}

// The new way: the INPUTs compressed into an archive of our own.
void buildArchive(const Options& options) {
    // Taken before the scan, so the time shown at the end covers the scan, the prompts and the
    // writing.
    const auto start = std::chrono::steady_clock::now();
    // Comes before the scan: an OUTPUT inside an input folder would become part of what is being
    // archived.
    sfx::refuseOutputInside(options.inputs, options.output);
    std::vector<sfx::ExcludePattern> excludes;
    for (const std::string& pattern : options.excludes) excludes.emplace_back(pattern);
    // The lines that scanInputs passes back go to standard error, which leaves standard output to
    // the closing line.
    std::vector<sfx::SourceEntry> entries = sfx::scanInputs(options.inputs, excludes, [](const std::string& line) {
        print(io::platform::TextStream::error, "mksfx: " + line + "\n");
    });
    sfx::BuildSettings settings;
    settings.level = options.level;
    settings.workers = options.buildJobs.value_or(0) == 0 ? io::processorCount() : *options.buildJobs;
    if (const std::optional<std::int64_t> epoch = sourceDateEpoch()) {
        settings.utcDosTimes = true;
        // Only later times are pulled back: with an epoch of 1700000000, an entry from 1700000100
        // is stored as 1700000000, and one from 1600000000 keeps its time.
        for (sfx::SourceEntry& entry : entries) entry.modified = std::min(entry.modified, *epoch);
    }

    // Stays empty with --archive-only; below, the stub's bytes, the execute bits and the wording
    // of the closing line all depend on it.
    std::optional<sfx::StubImage> stub;
    std::vector<std::uint8_t> image;
    if (!options.archiveOnly) {
        stub.emplace(configuredStub(options));
        image = stub->bytes();
        sfx::StubImage::checkLocatable(image);
    }
    if (!options.settings.run.empty()) {
        // Folders are left out, as --run has to name a file. With --archive-only this block is not
        // reached, because parse refuses --run there.
        std::vector<std::string> files;
        for (const sfx::SourceEntry& entry : entries)
            if (!entry.folder) files.push_back(entry.name);
        checkRunProgram(options.settings.run, files);
    }
    // Declared outside the if because settings keeps a pointer to it, which must stay valid until
    // writeArchive has returned. It is asked for last, so nobody types a password for a build that
    // the checks above refuse.
    morva5::WipedString password;
    if (options.encrypt) {
        password = encryptionPassword(options);
        settings.password = &password;
    }

    // Set inside the lambda and read for the closing line, so it has to live out here and be
    // captured by reference.
    sfx::BuildTotals totals;
    writeOutput(
        options,
        [&](io::random::File& output) {
            // The stub goes first and the archive is written after it into the same file; without
            // a stub the archive starts the file.
            if (stub) sfx::SelfExtractorWriter::writeStub(image, output);
            totals = sfx::writeArchive(entries, settings, output);
        },
        stub && stub->kind() == sfx::StubImage::Kind::posix);
    // writeOutput has returned, so the time includes the rename and the file whose size is asked
    // for below carries its final name.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", seconds);
    std::error_code error;
    print(io::platform::TextStream::output,
          options.output + ": " + (stub ? kindOf(*stub) : "Zip archive") + ", " +
              std::to_string(std::filesystem::file_size(sfx::utf8Path(options.output), error)) + " bytes, " +
              std::to_string(entries.size()) + " entries, " + std::to_string(totals.bytesIn) + " bytes in, " +
              std::to_string(totals.bytesOut) + " bytes out, " + ratioText(totals) + ", " +
              (options.encrypt ? "encrypted: AES-256, " : "") + time +
              (stub ? ", settings: " + settingsList(options) : "") + "\n");
}

void build(const Options& options) {
    std::error_code error;
    const std::filesystem::path output = sfx::utf8Path(options.output);
    // symlink_status looks at the link itself, so a link whose target is gone still counts as an
    // existing OUTPUT and needs --force.
    if (!options.force && std::filesystem::symlink_status(output, error).type() != std::filesystem::file_type::not_found)
        fail(options.output + " exists; --force replaces it");
    if (options.appendsArchive()) {
        appendArchive(options);
    } else {
        buildArchive(options);
    }
}

}  // namespace

// parse turns the arguments into Options, and build picks one of the two ways to make the output.
// Refusals from any depth arrive here as exceptions, so the functions in between need no error
// results, and writeOutput has removed its temporary before a failure gets this far.
int main(int argc, char** argv) {
    try {
        build(parse(io::platform::commandLineArguments(argc, argv)));
        return kExitDone;
    } catch (const un::exception& failure) {
        // Messages of mksfx are whole sentences and stand alone. Those of other modules get the
        // module's name in front, followed by a line each for the reason and the refused entry
        // where there is one.
        if (failure.module() == "mksfx")
            print(io::platform::TextStream::error, "mksfx: " + failure.message() + "\n");
        else
            print(io::platform::TextStream::error,
                  "mksfx: " + failure.module() + " exception: " + failure.message() + ".\n" +
                      (failure.reason().empty() ? "" : "mksfx: " + failure.reason() + "\n") +
                      (refusedEntry.empty() ? "" : "mksfx: " + refusedEntry + "\n"));
    } catch (const std::exception& failure) {
        // Takes what the standard library throws, such as the errors of std::filesystem calls made
        // without an error_code.
        print(io::platform::TextStream::error, std::string("mksfx: ") + failure.what() + "\n");
    }
    return kExitFailed;
}
