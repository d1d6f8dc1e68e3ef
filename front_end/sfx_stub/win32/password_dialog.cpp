#include "front_end/sfx_stub/password_dialog.h"

#include "front_end/sfx_stub/win32/dialog_templates.h"
#include "front_end/sfx_stub/win32/resource_ids.h"

#include <algorithm>
#include <iterator>

namespace {

char passwordBuffer[PasswordDialog::kPasswordSize];
bool tooLong = false;  // the password typed was longer than the buffer holds

INT_PTR CALLBACK passwordProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetFocus(GetDlgItem(dialog, IDC_PASSWORD_EDIT));
        return FALSE;  // the focus is set
    }
    if (message != WM_COMMAND) return FALSE;
    if (wParam == IDOK) {
        // The password stays in the ANSI code page: traditional Zip
        // encryption keys on the password's bytes, and the Windows tools
        // that encrypted with it took them from that code page.
        const HWND edit = GetDlgItem(dialog, IDC_PASSWORD_EDIT);
        tooLong = GetWindowTextLengthA(edit) > static_cast<int>(morva5::kLongestPassword);
        if (!tooLong) GetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, passwordBuffer, sizeof passwordBuffer);
        // The control's own copy goes too.
        SetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, "");
        EndDialog(dialog, sfx::win32::kDialogAccepted);
        return TRUE;
    }
    if (wParam == IDCANCEL) {
        EndDialog(dialog, sfx::win32::kDialogCancelled);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void PasswordDialog::ask() {
    tooLong = false;
    sfx::win32::askModal(L"PASSWORD", passwordProcedure);
    if (tooLong) morva5::checkPasswordLength(morva5::kLongestPassword + 1);
}

const char* PasswordDialog::password() { return passwordBuffer; }

void PasswordDialog::wipe() { std::fill(std::begin(passwordBuffer), std::end(passwordBuffer), '\0'); }
