#include "front_end/sfx_stub/progress_window.h"

#include "engine/exceptions.h"
#include "file_system/win32/system_library.h"
#include "front_end/sfx_stub/win32/dialog_templates.h"
#include "front_end/sfx_stub/win32/resource_ids.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>

namespace {

HWND window = nullptr;       // the modeless progress dialog, or none
HWND bar = nullptr;          // the progress bar over IDC_PROGRESS_BAR_PLACE, or none
std::uint32_t divisor = 1;   // expanded bytes per bar position (1 until the total is known)
bool cancelFlag = false;     // set by Cancel (or closing the window); never cleared after create
// Milliseconds between two looks at the window's messages, and when the
// last one was.
constexpr ULONGLONG kPumpInterval = 25;
ULONGLONG lastPump = 0;

// lParam: the package's title (empty: the template's caption).
INT_PTR CALLBACK progressProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        sfx::win32::dressWindow(dialog, *reinterpret_cast<const std::string*>(lParam));
        return TRUE;
    }
    // The window stays until the driver destroys it after the extraction.
    if (message == WM_COMMAND && wParam == IDCANCEL) {
        cancelFlag = true;
        return TRUE;
    }
    return FALSE;
}

// The common controls library registers the progress bar's window class.
// It is loaded here, when a window is about to be made, not imported: on
// loading it registers its classes and so joins the process to the
// desktop, which a quiet run never needs (under a Wine without a display
// that alone costs some ten seconds when no desktop process is running).
// It comes from the system folder; the manifest's redirection to version 6
// still applies.
void registerProgressBarClass() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    HMODULE library = io::platform::win32::loadSystemLibrary(L"comctl32.dll");
    if (library == nullptr) return;
    using Initialize = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto initialize = reinterpret_cast<Initialize>(
        reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    if (initialize != nullptr) initialize(&controls);
}

}  // namespace

void ProgressWindow::create(const std::string& title) {
    if (!sfx::win32::hasDialogTemplate(L"PROGRESS")) return;
    registerProgressBarClass();
    window = CreateDialogParamW(sfx::win32::ownModule(), L"PROGRESS", nullptr, progressProcedure,
                                reinterpret_cast<LPARAM>(&title));
    if (window == nullptr) throw vellox5::exception::Evacuation("");
    ShowWindow(window, SW_SHOW);
    cancelFlag = false;
}

void ProgressWindow::destroy() {
    if (window == nullptr) return;
    DestroyWindow(window);
    window = nullptr;
    bar = nullptr;
}

void ProgressWindow::start(std::uint32_t total) {
    if (window != nullptr) {
        HWND place = GetDlgItem(window, IDC_PROGRESS_BAR_PLACE);
        RECT area;
        GetClientRect(place, &area);
        bar = CreateWindowExW(0, PROGRESS_CLASSW, L"PROGRESS", WS_CHILD | WS_VISIBLE, area.left, area.top,
                              area.right - area.left, area.bottom - area.top, place,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PROGRESS_BAR)),
                              sfx::win32::ownModule(), nullptr);
    }
    divisor = divisorFor(total);
    if (bar != nullptr) SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, kBarRange));
}

// Format notes: without a window (quiet mode) there is nothing to pump;
// with one, its messages are dispatched at most every kPumpInterval of
// wall time, not at every report (each look at the queue is a round trip
// to the window system, which under Wine costs more than decoding 16 KiB).
bool ProgressWindow::step(std::uint32_t done) {
    if (cancelFlag) return false;
    if (window == nullptr) return true;
    const ULONGLONG now = GetTickCount64();
    if (now - lastPump < kPumpInterval) return true;
    lastPump = now;
    if (done != 0 && bar != nullptr) SendMessageW(bar, PBM_SETPOS, done / divisor, 0);
    // Plain dispatch, no dialog-message translation: the Cancel button is
    // clicked with the mouse.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return !cancelFlag;
}

void ProgressWindow::showName(const std::string& name) {
    if (window != nullptr) sfx::win32::setItemText(window, IDC_PROGRESS_NAME, name);
}

bool ProgressWindow::cancelled() { return cancelFlag; }
