// Keeping an archive entry's name from reaching anything but a plain file
// or folder on Windows.
//
// Two kinds of names there open something else: a reserved device name
// (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case, with or without
// an extension, "nul.txt" included) opens the device in any folder, and a
// colon starts an NTFS alternate data stream ("a.txt:hidden") or names a
// drive.  Each component of a name taken from an archive is made safe
// before it becomes part of an output path; the destination folder itself
// is the user's and is left alone.
#pragma once

#include <string>

namespace morva5 {

// Whether the component opens a device: its part before the first dot,
// without the characters name cleaning will remove and without trailing
// blanks, is a reserved device name.
bool isDeviceName(const std::string& component);

// Removes every colon and puts "_" before a device name; true when the
// component changed.
bool makeSafeComponent(std::string& component);

}  // namespace morva5
