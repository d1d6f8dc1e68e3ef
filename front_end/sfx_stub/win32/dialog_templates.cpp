#include "front_end/sfx_stub/win32/dialog_templates.h"

#include "front_end/sfx_stub/message_text.h"

#include <algorithm>

namespace sfx::win32 {

void dressWindow(HWND window, const std::string& title) {
    // LR_SHARED: the system owns the icons and frees them with the module.
    for (const auto& [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
        const int size = GetSystemMetrics(metric);
        if (HANDLE icon = LoadImageW(ownModule(), L"ICON", IMAGE_ICON, size, size, LR_SHARED))
            SendMessageW(window, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    }
    if (!title.empty()) SetWindowTextW(window, io::platform::win32::toWide(title).c_str());
}

// Format notes: the text is measured as the static control draws it (its
// font, its width, broken at words), and only ever made taller; a dialog
// taller than the work area of its monitor stops there, the text cut.
void fitText(HWND dialog, int id, const std::string& text, std::initializer_list<int> below) {
    const HWND control = GetDlgItem(dialog, id);
    const std::wstring wide = io::platform::win32::toWide(brokenIntoLines(text));
    SetWindowTextW(control, wide.c_str());
    RECT area;
    GetWindowRect(control, &area);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
    RECT needed = {0, 0, area.right - area.left, 0};
    const HDC context = GetDC(control);
    const HGDIOBJ font = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    DrawTextW(context, wide.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(context, font);
    ReleaseDC(control, context);

    RECT window;
    GetWindowRect(dialog, &window);
    MONITORINFO monitor = {sizeof monitor, {}, {}, 0};
    GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const LONG room = (work.bottom - work.top) - (window.bottom - window.top);
    const LONG grow = std::min(needed.bottom - (area.bottom - area.top), room);
    if (grow <= 0) return;
    SetWindowPos(control, nullptr, 0, 0, area.right - area.left, area.bottom - area.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER);
    for (int other : below) {
        const HWND item = GetDlgItem(dialog, other);
        RECT place;
        GetWindowRect(item, &place);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        SetWindowPos(item, nullptr, place.left, place.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    const LONG width = window.right - window.left;
    const LONG height = window.bottom - window.top + grow;
    SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER);
}

}  // namespace sfx::win32
