/*
 * Runs both command line parsers over tables of rows, each pairing an input with the CommandLine
 * it has to give. The Windows parser is handed one raw string, because blanks and quotes carry
 * meaning there, while the POSIX parser is handed arguments already split. Rows build their
 * expectation by chaining setters on Expected, and expectLine compares it with the parsed result,
 * stopping after the error where a refusal is expected. A row's name becomes part of its test's
 * name, so within a table names must be unique and hold only letters, digits and underscores.
 */
#include "front_end/sfx_stub/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using sfx::CommandLine;

// A command line as expected: the fields a row names, the rest as for a
// run without switches.
struct Expected {
    // Default-constructed, so a field that no setter touches is expected to keep CommandLine's own
    // default. Changing a default there changes what these rows ask for.
    CommandLine line;
    // The setters return the object itself, so a row can chain them on a temporary. The result has
    // to be copied within the same expression, as the rows and the helpers below do.
    Expected& quiet() { return set(line.quiet); }
    Expected& silent() { return set(line.silent); }
    Expected& accept() { return set(line.accept); }
    Expected& passwordFromInput() { return set(line.passwordFromInput); }
    Expected& usage() { return set(line.usage); }
    Expected& destination(const std::string& folder) { return set(line.destination, folder); }
    Expected& log(const std::string& file) { return set(line.log, file); }
    Expected& error(const std::string& why) { return set(line.error, why); }

private:
    // Flags can only be switched on here; one expected to be off is simply not named.
    Expected& set(bool& field) {
        field = true;
        return *this;
    }
    Expected& set(std::string& field, const std::string& value) {
        field = value;
        return *this;
    }
};

// A refused command line is used for nothing but its error.
void expectLine(const CommandLine& line, const Expected& expected) {
    EXPECT_EQ(line.error, expected.line.error);
    // The expected error decides, not the parsed one: if a line is refused unexpectedly, the other
    // fields are still compared and reported.
    if (!expected.line.error.empty()) return;
    EXPECT_EQ(line.quiet, expected.line.quiet);
    EXPECT_EQ(line.silent, expected.line.silent);
    EXPECT_EQ(line.accept, expected.line.accept);
    EXPECT_EQ(line.passwordFromInput, expected.line.passwordFromInput);
    EXPECT_EQ(line.usage, expected.line.usage);
    EXPECT_EQ(line.destination, expected.line.destination);
    EXPECT_EQ(line.log, expected.line.log);
}

// The text starts after the program's name: in the row "setup /S", setup counts as an unknown
// argument.
struct WindowsCase {
    const char* name;
    std::string text;
    Expected expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WindowsCase. Without it a failure would print the row's raw bytes.
void PrintTo(const WindowsCase& c, std::ostream* out) { *out << c.name; }

class WindowsCommandLine : public ::testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsCommandLine, Parses) { expectLine(sfx::parseWindowsCommandLine(GetParam().text), GetParam().expected); }

// Expects no error as well as no switch: "-Q" alone is ignored, not refused.
Expected none() { return Expected(); }
Expected quiet() { return Expected().quiet(); }
Expected silent() { return Expected().silent(); }
Expected destination(const std::string& folder) { return Expected().destination(folder); }
// Pins down the error alone. The row "/S /X" therefore says nothing about whether silent was set
// before /X was met.
Expected refused(const std::string& why) { return Expected().error(why); }

// Other words are tolerated only while no switch is present: "-q install now" gives the defaults,
// but "setup /S" is refused. The exact match for -q also loosens beside a switch, so "-q " is not
// quiet while "-q /S" is both quiet and silent. /D= has to come last, since "/D=C:\x /S" yields
// the folder "C:\x /S" and leaves silent off.
INSTANTIATE_TEST_SUITE_P(
    Texts, WindowsCommandLine,
    ::testing::Values(
        // Without a switch: as always, quiet for exactly -q.
        WindowsCase{"Empty", "", none()}, WindowsCase{"DashQ", "-q", quiet()}, WindowsCase{"UpperCaseQ", "-Q", none()},
        WindowsCase{"SlashQ", "/q", none()}, WindowsCase{"TrailingBlank", "-q ", none()},
        WindowsCase{"LeadingBlank", " -q", none()}, WindowsCase{"OtherWords", "-q install now", none()},
        WindowsCase{"QuotedQ", "\"-q\"", none()},
        // The switches, / or - and any case.
        WindowsCase{"Silent", "/S", silent()}, WindowsCase{"SilentDashLowerCase", "-s", silent()},
        WindowsCase{"SilentWithQ", "-q /S", Expected().quiet().silent()},
        WindowsCase{"Accept", "/Accept", Expected().accept()},
        WindowsCase{"Usage", "/?", Expected().usage()}, WindowsCase{"UsageDash", "-?", Expected().usage()},
        WindowsCase{"Password", "/p=-", Expected().passwordFromInput()},
        WindowsCase{"Log", "/LOG=run.log", Expected().log("run.log")},
        WindowsCase{"LogQuoted", "/log=\"C:\\my logs\\run.log\" /S",
                    Expected().silent().log("C:\\my logs\\run.log")},
        WindowsCase{"AllTogether", "/S -q /ACCEPT /P=- /LOG=a.log /D=C:\\Tools",
                    Expected().quiet().silent().accept().passwordFromInput().destination("C:\\Tools").log("a.log")},
        // /D= takes the rest of the line.
        WindowsCase{"DestinationWithBlanks", "/D=C:\\Program Files\\Tool", destination("C:\\Program Files\\Tool")},
        WindowsCase{"DestinationLowerCase", "-d=c:\\x", destination("c:\\x")},
        WindowsCase{"DestinationQuotedSwitch", "\"/D=C:\\Program Files\\Tool\"",
                    destination("C:\\Program Files\\Tool")},
        WindowsCase{"DestinationQuotedFolder", "/D=\"C:\\Program Files\\Tool\"",
                    destination("C:\\Program Files\\Tool")},
        WindowsCase{"DestinationTrailingBlanks", "/D=C:\\x  \t", destination("C:\\x")},
        WindowsCase{"DestinationTakesWhatFollows", "/D=C:\\x /S", destination("C:\\x /S")},
        WindowsCase{"DestinationAfterSwitches", "/S /D=C:\\a b",
                    Expected().silent().destination("C:\\a b")},
        // Refused, with the first thing wrong.
        WindowsCase{"DestinationEmpty", "/D=", refused("/D= needs a folder")},
        WindowsCase{"DestinationOnlyQuotes", "/D=\"\"", refused("/D= needs a folder")},
        WindowsCase{"LogEmpty", "/S /LOG=", refused("/LOG= needs a file")},
        WindowsCase{"PasswordOnTheLine", "/P=secret",
                    refused("/P= takes only -: the password is read from standard input")},
        WindowsCase{"UnknownSwitch", "/S /X", refused("unknown argument /X")},
        WindowsCase{"WordBeforeASwitch", "setup /S", refused("unknown argument setup")},
        WindowsCase{"UpperCaseQBesideASwitch", "-Q /S", refused("unknown argument -Q")},
        WindowsCase{"SilentWithAValue", "/S=1 /ACCEPT", refused("unknown argument /S=1")}),
    [](const ::testing::TestParamInfo<WindowsCase>& info) { return info.param.name; });

struct PosixCase {
    const char* name;
    // One element for each argument, so a blank inside a folder such as "/opt/my tool" needs no
    // quotes.
    std::vector<std::string> arguments;
    Expected expected;
};

void PrintTo(const PosixCase& c, std::ostream* out) { *out << c.name; }

class PosixCommandLine : public ::testing::TestWithParam<PosixCase> {};

TEST_P(PosixCommandLine, Parses) { expectLine(sfx::parsePosixArguments(GetParam().arguments), GetParam().expected); }

// As on Windows, a lone word is ignored but an unknown one beside a switch is refused: {"install"}
// gives the defaults, {"-s", "--force"} an error. Two -q are not quiet either. A value that is
// absent, empty or itself a switch counts as missing, so {"-d", "-s"} reports the folder and does
// not take "-s" as its name.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PosixCommandLine,
    ::testing::Values(
        PosixCase{"None", {}, none()}, PosixCase{"DashQ", {"-q"}, quiet()}, PosixCase{"QTwice", {"-q", "-q"}, none()},
        PosixCase{"OtherWord", {"install"}, none()}, PosixCase{"Silent", {"-s"}, silent()},
        PosixCase{"SilentWithQ", {"-q", "-s"}, Expected().quiet().silent()},
        PosixCase{"Destination", {"-d", "/opt/my tool"}, destination("/opt/my tool")},
        PosixCase{"Everything", {"-s", "--accept", "--password-stdin", "--log", "run.log", "-d", "out"},
                  Expected().silent().accept().passwordFromInput().destination("out").log("run.log")},
        PosixCase{"Help", {"--help"}, Expected().usage()}, PosixCase{"ShortHelp", {"-h"}, Expected().usage()},
        PosixCase{"DestinationMissing", {"-d"}, refused("-d needs a folder")},
        PosixCase{"DestinationIsASwitch", {"-d", "-s"}, refused("-d needs a folder")},
        PosixCase{"DestinationEmpty", {"-d", ""}, refused("-d needs a folder")},
        PosixCase{"LogMissing", {"-s", "--log"}, refused("--log needs a file")},
        PosixCase{"Unknown", {"-s", "--force"}, refused("unknown argument --force")},
        PosixCase{"WindowsSwitch", {"-s", "/S"}, refused("unknown argument /S")}),
    [](const ::testing::TestParamInfo<PosixCase>& info) { return info.param.name; });

}  // namespace
