#include "front_end/sfx_stub/confirmation_dialog.h"

#include "front_end/sfx_stub/win32/dialog_templates.h"

namespace {

INT_PTR CALLBACK confirmationProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND) return FALSE;
    // Whole values: a click is the button's id with notification code 0.
    if (wParam == IDOK) {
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

void ConfirmationDialog::ask() { sfx::win32::askModal(L"CONFIRMATION", confirmationProcedure); }
