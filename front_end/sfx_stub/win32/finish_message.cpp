#include "front_end/sfx_stub/finish_message.h"

#include "file_system/win32/wide_text.h"
#include "front_end/sfx_stub/win32/dialog_templates.h"
#include "front_end/sfx_stub/win32/resource_ids.h"

#include <shellapi.h>

namespace {

struct Look {
    const std::string& title;
    const std::string& text;
    const std::string& folder;
};

INT_PTR CALLBACK finishProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Kept with the dialog, for Open folder.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const Look& look = *reinterpret_cast<const Look*>(lParam);
        sfx::win32::dressWindow(dialog, look.title);
        sfx::win32::fitText(dialog, IDC_FINISH_TEXT, look.text, {IDOK, IDC_OPEN_FOLDER});
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (wParam == IDC_OPEN_FOLDER) {
        // Explorer, in a process of its own: the run does not wait for it.
        const Look& look = *reinterpret_cast<const Look*>(GetWindowLongPtrW(dialog, DWLP_USER));
        ShellExecuteW(dialog, L"explore", io::platform::win32::toWide(look.folder).c_str(), nullptr, nullptr,
                      SW_SHOWNORMAL);
        EndDialog(dialog, sfx::win32::kDialogAccepted);
        return TRUE;
    }
    if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(dialog, sfx::win32::kDialogAccepted);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// The message only tells: closing it in any way ends the run as done.
void FinishMessage::show(const std::string& title, std::uint64_t files, const std::string& folder) {
    const std::string message = text(files, folder);
    const Look look{title, message, folder};
    if (sfx::win32::hasDialogTemplate(L"FINISH"))
        DialogBoxParamW(sfx::win32::ownModule(), L"FINISH", nullptr, finishProcedure, reinterpret_cast<LPARAM>(&look));
}
