/*
 * Asks a question in a modal dialog: OK, or a dialog that cannot be shown, returns to the caller;
 * Cancel throws Evacuation.
 */
#include "front_end/sfx_stub/confirmation_dialog.h"

#include "front_end/sfx_stub/win32/dialog_templates.h"
#include "front_end/sfx_stub/win32/resource_ids.h"

namespace {

// References suffice because askModal blocks, so the arguments of ask outlive the dialog.
struct Look {
    const std::string& title;
    const std::string& text;
};

INT_PTR CALLBACK confirmationProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const Look& look = *reinterpret_cast<const Look*>(lParam);
        sfx::win32::dressWindow(dialog, look.title);
        // Empty text leaves the template's own wording and layout.
        if (!look.text.empty()) sfx::win32::fitText(dialog, IDC_CONFIRMATION_TEXT, look.text, {IDOK, IDCANCEL});
        return TRUE;
    }
    return message == WM_COMMAND && sfx::win32::endOnOkOrCancel(dialog, wParam);
}

}  // namespace

void ConfirmationDialog::ask(const std::string& title, const std::string& text) {
    const Look look{title, text};
    sfx::win32::askModal(L"CONFIRMATION", confirmationProcedure, reinterpret_cast<LPARAM>(&look));
}
