#include "front_end/sfx_stub/password_dialog.h"

#include "file_system/win32/wide_text.h"
#include "front_end/sfx_stub/win32/dialog_templates.h"
#include "front_end/sfx_stub/win32/resource_ids.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

char passwordBuffer[PasswordDialog::kPasswordSize];
// The edit control's text as typed: one unit more than the longest password
// and the terminating zero, to tell a longer one.
wchar_t typedBuffer[PasswordDialog::kPasswordSize + 1];
bool tooLong = false;  // the password typed was longer than the buffer holds
std::string title;     // the package's title; empty: the dialog's own caption

// Through a volatile pointer, so that the stores are not dropped as dead
// writes to a buffer nobody reads again.
template <typename Unit>
void zero(Unit* data, std::size_t count) {
    volatile Unit* p = data;
    for (std::size_t i = 0; i < count; ++i) p[i] = 0;
}

// Format notes: the text is read into our own buffer (GetWindowTextW), not
// through a conversion of the system's; the control's copy is overwritten
// in place by a filler of the same length (its buffer is then reused, not
// let go of with the password in it: EM_GETHANDLE, which would reach the
// buffer itself, fails on a single-line password control), then emptied,
// its undo buffer too.  The password is kept as typed (UTF-8): each
// cipher derives its bytes from the text, traditional Zip encryption in
// the ANSI code page as the Windows tools that encrypted with it did, AES
// in UTF-8.
void takePassword(HWND dialog) {
    const HWND edit = GetDlgItem(dialog, IDC_PASSWORD_EDIT);
    const int length = GetWindowTextW(edit, typedBuffer, static_cast<int>(std::size(typedBuffer)));
    const std::wstring filler(static_cast<std::size_t>(length), L'*');
    SetWindowTextW(edit, filler.c_str());
    SetWindowTextW(edit, L"");
    SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    const std::optional<std::size_t> bytes = io::platform::win32::toUtf8(
        typedBuffer, static_cast<std::size_t>(length), passwordBuffer, morva5::kLongestPassword);
    zero(typedBuffer, std::size(typedBuffer));
    // More units than the longest password has bytes is refused with the
    // passwords too long in UTF-8: the read may have cut it.
    tooLong = !bytes || length > static_cast<int>(morva5::kLongestPassword);
    if (tooLong) {
        zero(passwordBuffer, std::size(passwordBuffer));
    } else {
        passwordBuffer[*bytes] = '\0';
    }
}

INT_PTR CALLBACK passwordProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        sfx::win32::dressWindow(dialog, title);
        SetFocus(GetDlgItem(dialog, IDC_PASSWORD_EDIT));
        return FALSE;  // the focus is set
    }
    if (message != WM_COMMAND) return FALSE;
    if (wParam == IDOK) takePassword(dialog);
    return sfx::win32::endOnOkOrCancel(dialog, wParam);
}

}  // namespace

void PasswordDialog::ask(const std::string& caption) {
    tooLong = false;
    title = caption;
    sfx::win32::askModal(L"PASSWORD", passwordProcedure);
    if (tooLong) morva5::checkPasswordLength(morva5::kLongestPassword + 1);
}

const char* PasswordDialog::password() { return passwordBuffer; }

void PasswordDialog::wipe() { zero(passwordBuffer, std::size(passwordBuffer)); }
