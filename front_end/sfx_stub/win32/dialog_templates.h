// The stub's own dialog templates (a template that is missing skips its
// step), what every window of the stub shows (the program's icon, the
// package's title) and the text of their controls, UTF-8 on this side of
// the Win32 text boundary.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

#include "engine/exceptions.h"
#include "file_system/win32/wide_text.h"

namespace sfx::win32 {

inline HINSTANCE ownModule() { return GetModuleHandleW(nullptr); }

inline bool hasDialogTemplate(const wchar_t* name) {
    return FindResourceW(ownModule(), name, reinterpret_cast<LPCWSTR>(RT_DIALOG)) != nullptr;
}

// The result of DialogBoxParamW for Cancel.
inline constexpr INT_PTR kDialogCancelled = 0;
inline constexpr INT_PTR kDialogAccepted = 1;

// Runs the modal dialog of the template name, when the stub carries it;
// its procedure finds parameter in WM_INITDIALOG's lParam.  Cancel abandons
// the run; a dialog that cannot be shown (-1) lets it go on.
inline void askModal(const wchar_t* name, DLGPROC procedure, LPARAM parameter = 0) {
    if (!hasDialogTemplate(name)) return;
    if (DialogBoxParamW(ownModule(), name, nullptr, procedure, parameter) == kDialogCancelled)
        throw vellox5::exception::Evacuation("");
}

// Ends the dialog for a WM_COMMAND of OK (accepted) or Cancel (cancelled);
// false for any other command.  Whole values: a click is the button's id
// with notification code 0.
inline bool endOnOkOrCancel(HWND dialog, WPARAM command) {
    if (command != IDOK && command != IDCANCEL) return false;
    EndDialog(dialog, command == IDOK ? kDialogAccepted : kDialogCancelled);
    return true;
}

// What every window of the stub shows: the program's icon, at the sizes
// the system shows a window's icons at, and the package's title as its
// caption, unless title is empty.
void dressWindow(HWND window, const std::string& title);

// Sets the text of the static control id, broken into lines that stay on
// the screen, and makes the control as tall as the text needs (within the
// screen's work area): the dialog grows by as much, the controls below
// move down, and the dialog is centred again.
void fitText(HWND dialog, int id, const std::string& text, std::initializer_list<int> below);

// The whole text of a control, however long.
inline std::string itemText(HWND dialog, int id) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(GetDlgItem(dialog, id))) + 1, L'\0');
    const UINT length = GetDlgItemTextW(dialog, id, text.data(), static_cast<int>(text.size()));
    return io::platform::win32::fromWide(text.data(), length);
}

inline void setItemText(HWND dialog, int id, const std::string& text) {
    SetDlgItemTextW(dialog, id, io::platform::win32::toWide(text).c_str());
}

}  // namespace sfx::win32
