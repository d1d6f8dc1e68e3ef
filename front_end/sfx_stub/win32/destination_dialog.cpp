#include "front_end/sfx_stub/destination_dialog.h"

#include "front_end/sfx_stub/win32/dialog_templates.h"
#include "front_end/sfx_stub/win32/resource_ids.h"

#include <shlobj.h>

#include <cwchar>

namespace {

// The longest Win32 name, terminating zero included.
constexpr DWORD kLongestName = 32768;

std::string folder;  // the folder proposed, then the one the user leaves
std::string title;   // the package's title, the caption of every window; empty: their own

// The browser's first look: the package's caption, and the folder proposed
// selected (and opened to) when it exists.
int CALLBACK browserProcedure(HWND browser, UINT message, LPARAM, LPARAM proposed) {
    if (message == BFFM_INITIALIZED) {
        if (!title.empty()) SetWindowTextW(browser, io::platform::win32::toWide(title).c_str());
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, proposed);
    }
    return 0;
}

// The shell's folder browser, rooted at the desktop, file-system folders
// only, with its New Folder button, starting at the folder in the edit
// control.  A folder without a path (or no choice) leaves the folder
// alone; the folder is what the edit control holds when Browse is
// clicked, so that cancelling the browser keeps what the user typed.  The
// browser of this style needs COM, in a single-threaded apartment, on the
// thread that shows it.
void browse(HWND dialog) {
    folder = sfx::win32::itemText(dialog, IDC_DESTINATION_EDIT);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring proposed = io::platform::win32::toWide(folder);
    // The browser takes this buffer to be MAX_PATH units long.
    wchar_t displayName[MAX_PATH];
    BROWSEINFOW info = {};
    info.hwndOwner = dialog;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = L"Select destination folder:";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = browserProcedure;
    info.lParam = reinterpret_cast<LPARAM>(proposed.c_str());
    if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info)) {
        // SHGetPathFromIDListW would cut the path at MAX_PATH.
        std::wstring path(kLongestName, L'\0');
        if (SHGetPathFromIDListEx(chosen, path.data(), kLongestName, GPFIDL_DEFAULT))
            folder = io::platform::win32::fromWide(path.data(), std::wcslen(path.data()));
        CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    sfx::win32::setItemText(dialog, IDC_DESTINATION_EDIT, folder);
    SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
    SetFocus(GetDlgItem(dialog, IDOK));
    SendMessageW(GetDlgItem(dialog, IDC_BROWSE), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

INT_PTR CALLBACK destinationProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        sfx::win32::dressWindow(dialog, title);
        sfx::win32::setItemText(dialog, IDC_DESTINATION_EDIT, folder);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (wParam == IDC_BROWSE) {
        browse(dialog);
        return TRUE;
    }
    if (wParam == IDOK) folder = sfx::win32::itemText(dialog, IDC_DESTINATION_EDIT);
    return sfx::win32::endOnOkOrCancel(dialog, wParam);
}

}  // namespace

std::string DestinationDialog::ask(const std::string& initialFolder, const std::string& caption) {
    folder = initialFolder;
    title = caption;
    sfx::win32::askModal(L"DESTINATION", destinationProcedure);
    return folder;
}
