// The stub's message boxes: no owner window, one OK button, an icon, and
// the text broken into lines that stay on the screen.
#pragma once

#include <windows.h>

#include <string>

namespace sfx::win32 {

// icon: MB_ICONERROR for a failure, MB_ICONINFORMATION for the usage.
void messageBox(const std::string& caption, const std::string& text, UINT icon);

}  // namespace sfx::win32
