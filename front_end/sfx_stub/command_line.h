// The self-extractor's command line: the switches of an unattended run.
//
// A command line that holds none of the switches runs as it always has:
// quietly for exactly the text "-q" (compared byte for byte, so "-Q", "/q",
// "-q " and further words run interactively), interactively for anything
// else, whatever it says.  Once one switch is there, every word must be a
// switch or "-q", which then combines with them; any other word is an
// error, answered with the usage.
//
// The Windows stub reads the text after its name, its switches taking '/'
// or '-' and any case:
//   /S          silent: no window at all (implies -q)
//   /D=FOLDER   the destination, no destination question; the last switch,
//               taking the rest of the line, so that blanks need no quotes
//   /LOG=FILE   lines appended to FILE
//   /P=-        the password, one line of standard input
//   /ACCEPT     the licence accepted without being shown
//   /?          the usage
// The Linux stub reads its arguments: -s, -d DIR, --log FILE,
// --password-stdin, --accept, -h or --help, and -q.
#pragma once

#include <string>
#include <vector>

namespace sfx {

struct CommandLine {
    bool quiet = false;              // no confirmation, destination or progress window
    bool silent = false;             // no window, question or progress at all
    bool accept = false;             // the licence is accepted
    bool passwordFromInput = false;  // the password is a line of standard input
    bool usage = false;              // show the usage and stop
    std::string destination;         // the folder to extract into; empty: none given
    std::string log;                 // the file to append the run's lines to; empty: none
    std::string error;               // why the command line is refused; empty: it is not
};

// The switches named in messages: the password's and the licence's.
#ifdef _WIN32
inline constexpr char kPasswordSwitch[] = "/P=-";
inline constexpr char kAcceptSwitch[] = "/ACCEPT";
#else
inline constexpr char kPasswordSwitch[] = "--password-stdin";
inline constexpr char kAcceptSwitch[] = "--accept";
#endif

// The text of a Windows command line after the program's name, as UTF-8.
CommandLine parseWindowsCommandLine(const std::string& text);
// The arguments of the Linux stub after the program's name.
CommandLine parsePosixArguments(const std::vector<std::string>& arguments);

// The usage of each stub, for a program called program.
std::string windowsUsage(const std::string& program);
std::string posixUsage(const std::string& program);

}  // namespace sfx
