// The long form of Win32 names: "\\?\" in front of an absolute name lifts
// the MAX_PATH limit (260 units) to the file system's own (32,767).
#pragma once

#include <string>

namespace io::platform::win32 {

// The long form of a name, text in and text out:
//   C:\x                 \\?\C:\x
//   \\server\share\x     \\?\UNC\server\share\x
// A name already in the long or device form (\\?\..., \\.\...) stays as it
// is, and so does every name that is not absolute (x\y, \x, C:x, C:),
// since only the system knows what it is relative to.
//
// The long form reaches the file system unparsed, so the ordinary form's
// parsing is done here first: "/" becomes "\", and empty, "." and ".."
// components go (".." never above the drive or the share).  Nothing else
// changes: trailing dots and blanks stay, for the callers that trimmed
// their components already meant them.
std::wstring longPath(const std::wstring& name);

// A UTF-8 name as the W calls take it: UTF-16 in its long form.
std::wstring systemName(const std::string& name);

// True when the ordinary form of a name stands for something else than
// its long form: a device (NUL, CON, COM1, C:\x\aux.txt; the system
// decides, and its rules changed with the versions), or a component whose
// trailing dots or blanks the ordinary form drops (C:\x\name.).  The long
// form would make a plain file or folder of that name, which most programs
// then cannot open or delete, or know under another name; the calls that
// create and open refuse such names instead.  A name that keeps its
// ordinary form (a relative one) stands for what the system makes of it.
bool readsOtherwise(const std::string& name);

}  // namespace io::platform::win32
