#include "front_end/sfx_stub/destination_dialog.h"

#include "front_end/sfx_stub/win32/dialog_templates.h"
#include "front_end/sfx_stub/win32/resource_ids.h"

#include <shlobj.h>

#include <cstring>

namespace {

char folderBuffer[DestinationDialog::kFolderSize];

// The shell's folder browser, rooted at the desktop, file-system folders
// only.  A folder without a path (or no choice) leaves the folder alone;
// the folder is what the edit control holds when Browse is clicked, so
// that cancelling the browser keeps what the user typed.
void browse(HWND dialog) {
    GetDlgItemTextA(dialog, IDC_DESTINATION_EDIT, folderBuffer, sizeof folderBuffer);
    char displayName[MAX_PATH];
    BROWSEINFOA info = {};
    info.hwndOwner = dialog;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = "Select destination folder:";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info)) {
        char path[MAX_PATH];
        if (SHGetPathFromIDListA(chosen, path)) {
            std::strncpy(folderBuffer, path, sizeof folderBuffer - 1);
            folderBuffer[sizeof folderBuffer - 1] = '\0';
        }
        CoTaskMemFree(chosen);
    }
    SetDlgItemTextA(dialog, IDC_DESTINATION_EDIT, folderBuffer);
    SendMessageA(dialog, DM_SETDEFID, IDOK, 0);
    SetFocus(GetDlgItem(dialog, IDOK));
    SendMessageA(GetDlgItem(dialog, IDC_BROWSE), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

INT_PTR CALLBACK destinationProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetDlgItemTextA(dialog, IDC_DESTINATION_EDIT, folderBuffer);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (wParam) {
    case IDOK:
        GetDlgItemTextA(dialog, IDC_DESTINATION_EDIT, folderBuffer, sizeof folderBuffer);
        EndDialog(dialog, sfx::win32::kDialogAccepted);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, sfx::win32::kDialogCancelled);
        return TRUE;
    case IDC_BROWSE:
        browse(dialog);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void DestinationDialog::ask(const char* initialFolder) {
    std::strncpy(folderBuffer, initialFolder, sizeof folderBuffer - 1);
    folderBuffer[sizeof folderBuffer - 1] = '\0';
    sfx::win32::askModal("DESTINATION", destinationProcedure);
}

const char* DestinationDialog::folder() { return folderBuffer; }
