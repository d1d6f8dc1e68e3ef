// The Windows stub's entry point.
#include "front_end/sfx_stub/self_extractor.h"

#include "file_system/win32/wide_text.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <exception>

// The run time's default terminate handler prints a demangled message and
// pulls the whole demangler (some 70 KB) into the program; a GUI program
// has nowhere to print it.  Defining the handler here keeps that code out.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}

// Of the four arguments only the command-line text after the program name
// is used, in its wide form (the stub is linked with -municode): an ANSI
// form could turn lookalikes such as a full-width "－ｑ" into "-q".
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
    return sfx::runSelfExtractor(
        sfx::parseWindowsCommandLine(io::platform::win32::fromWide(commandLine, std::wcslen(commandLine))));
}
