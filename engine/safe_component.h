// Making one component of an archive entry's name a plain name of a file
// or folder on this platform, before it becomes part of an output path.
// The destination folder is the user's and is never touched.
//
// On Windows three kinds of names would not give a plain file of that
// name: a character Windows forbids in names (< > : " | ? * and the control
// characters; a colon also starts an NTFS stream, "a.txt:hidden", or names
// a drive); trailing dots and blanks, which Win32 drops ("Misc..." is
// "Misc"), while the long form of names that output goes through keeps
// them; and a reserved device name (CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9 and COM/LPT with the superscript digits one to three, in any
// case, with or without an extension: "nul.txt" too), which opens the
// device in any folder.  On POSIX only NUL and the control characters go.
#pragma once

#include <string>

namespace morva5 {

// Whether a component, as Windows will see it, opens a device: its part
// before the first dot, without trailing blanks, is a reserved device name.
bool isDeviceName(const std::string& component);

// Removes what this platform forbids in a name and, on Windows, trims
// trailing dots and blanks and puts "_" before a device name; true when
// the component changed.
bool makeSafeComponent(std::string& component);

}  // namespace morva5
