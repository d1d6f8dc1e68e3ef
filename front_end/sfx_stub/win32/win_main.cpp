// The Windows stub's entry point.
#include "front_end/sfx_stub/self_extractor.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <exception>

// The run time's default terminate handler prints a demangled message and
// pulls the whole demangler (some 70 KB) into the program; a GUI program
// has nowhere to print it.  Defining the handler here keeps that code out.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}

// Of the four arguments only the command-line text after the program name
// is used.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    // Registers the progress bar's window class.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    return sfx::runSelfExtractor(commandLine);
}
