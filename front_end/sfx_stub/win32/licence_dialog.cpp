#include "front_end/sfx_stub/licence_dialog.h"

#include "engine/exceptions.h"
#include "front_end/sfx_stub/win32/dialog_templates.h"
#include "front_end/sfx_stub/win32/resource_ids.h"

namespace {

struct Look {
    const std::string& title;
    const std::string& licence;
};

// The edit control breaks lines at "\r\n" only.
std::string withWindowsLineEnds(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result += '\r';
        result += text[i];
    }
    return result;
}

INT_PTR CALLBACK licenceProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const Look& look = *reinterpret_cast<const Look*>(lParam);
        sfx::win32::dressWindow(dialog, look.title);
        sfx::win32::setItemText(dialog, IDC_LICENCE_TEXT, withWindowsLineEnds(look.licence));
        // Reading starts at the top, with nothing selected.
        SetFocus(GetDlgItem(dialog, IDC_LICENCE_TEXT));
        SendDlgItemMessageW(dialog, IDC_LICENCE_TEXT, EM_SETSEL, 0, 0);
        return FALSE;  // the focus is set
    }
    return message == WM_COMMAND && sfx::win32::endOnOkOrCancel(dialog, wParam);
}

}  // namespace

// Only Accept accepts: a licence that cannot be shown (no template, no
// window system) is declined.
void LicenceDialog::ask(const std::string& title, const std::string& licence) {
    const Look look{title, licence};
    if (!sfx::win32::hasDialogTemplate(L"LICENCE") ||
        DialogBoxParamW(sfx::win32::ownModule(), L"LICENCE", nullptr, licenceProcedure,
                        reinterpret_cast<LPARAM>(&look)) != sfx::win32::kDialogAccepted) {
        throw vellox5::exception::Evacuation("");
    }
}
