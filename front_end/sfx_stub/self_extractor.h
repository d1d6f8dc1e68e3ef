// The start-up flow of the self-extractor, shared by the Windows stub's
// WinMain and the Linux stub's main.
#pragma once

#include <string>

#include "front_end/sfx_stub/command_line.h"
#include "front_end/sfx_stub/settings_record.h"

namespace sfx {

// Exit codes of the self-extractor; a package that runs a program after
// the extraction exits with that program's code instead of kExitDone.
enum ExitCode : int {
    kExitDone = 0,
    kExitCancelled = 1,
    kExitFailureShown = 2,
    kExitOtherFailure = 3,
};

// Runs the whole self-extractor for its command line and returns the exit
// code.
int runSelfExtractor(const CommandLine& line);

// The platform's side.
//
// A failure: a message box with the error icon and an OK button (Linux:
// standard error); silent, only on standard error (when there is one).
void showFailure(const std::string& caption, const std::string& text, bool silent);
// The usage, or the usage as the error: on the standard stream (output,
// or error for an error) when there is one or the run is silent, else in
// a message box (Linux: always on the stream).
void showUsage(const std::string& caption, const std::string& text, bool asError, bool silent);
// The usage of this stub for a program called program.
std::string usage(const std::string& program);
// The built-in job count (jobs_record.h).
unsigned builtInJobs();
// The built-in package settings (settings_record.h); format::Exception for
// a record that is not well formed.
PackageSettings builtInPackageSettings();

inline constexpr const char* kFailureCaption = "Self-extracting archive";

}  // namespace sfx
