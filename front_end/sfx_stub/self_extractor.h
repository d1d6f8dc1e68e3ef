// The start-up flow of the self-extractor, shared by the Windows stub's
// WinMain and the Linux stub's main.
#pragma once

#include <string>

namespace sfx {

// Exit codes of the self-extractor.
enum ExitCode : int {
    kExitDone = 0,
    kExitCancelled = 1,
    kExitFailureShown = 2,
    kExitOtherFailure = 3,
};

// Quiet mode is selected by exactly "-q": compared byte for byte, so "-Q",
// "/q", "-q " and further arguments run interactively.  The text is the
// command line's UTF-8 (on Windows from its wide form: an ANSI form could
// turn lookalikes such as a full-width "－ｑ" into "-q").
bool isQuietCommandLine(const char* commandLine);

// Runs the whole self-extractor for the argument text of the command line
// and returns the exit code.
int runSelfExtractor(const char* commandLine);

// The platform's side: the failure message ("Self-extracting archive", one
// OK button).
void showFailure(const std::string& text);
// The built-in job count (jobs_record.h).
unsigned builtInJobs();

inline constexpr const char* kFailureCaption = "Self-extracting archive";

}  // namespace sfx
