// Loading a library of the system, for calls made only when needed.
#pragma once

#include <windows.h>

namespace io::platform::win32 {

// The library of that name (a file name alone, as L"bcrypt.dll") from the
// system folder only, never from the program's folder, where a file of
// that name may have been planted; nullptr when it cannot be loaded.  A
// Windows 7 without update KB2533623 knows no search flags: there it is
// loaded by its full path in the system folder.
HMODULE loadSystemLibrary(const wchar_t* name);

}  // namespace io::platform::win32
