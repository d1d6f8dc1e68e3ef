#include "front_end/sfx_stub/program_launcher.h"

#include "engine/exceptions.h"
#include "file_system/path.h"
#include "file_system/win32/wide_text.h"

#include <windows.h>

// Format notes: CreateProcessW gets the program's path as the application
// name, so that nothing is searched for and no shell is involved; the
// command line the program reads is its quoted path, then the arguments as
// written.  The folder is made absolute first: a relative current folder
// would be the system's guess.  The program inherits no handle of the stub.
int ProgramLauncher::run(const std::string& path, const std::string& arguments, const std::string& folder) {
    using io::platform::win32::toWide;
    std::string current = folder;
    io::Path::absoluteName(current);
    const std::wstring application = toWide(path);
    std::wstring commandLine = L"\"" + application + L"\"" + (arguments.empty() ? L"" : L" " + toWide(arguments));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        toWide(current).c_str(), &startup, &process)) {
        throw un::exception("cannot start " + path + " (error " + std::to_string(GetLastError()) + ")", "Program");
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
