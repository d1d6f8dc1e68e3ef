// The program's own module, the system's folders, the tick count, resources,
// library loading and the console programs' arguments and text over the
// Win32 API.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "file_system/platform.h"
#include "file_system/win32/handles.h"
#include "file_system/win32/wide_text.h"

namespace io::platform {

namespace {

// The longest name Win32 has: 32,767 units and the terminating zero.
constexpr DWORD kLongestName = 32768;

}  // namespace

bool moduleFileName(std::string& name) {
    // GetModuleFileNameW cuts the name to fit and then returns the buffer
    // size, without a way to ask for the size: grow until the whole name
    // fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return false;
        if (length < buffer.size()) {
            name = win32::fromWide(buffer.data(), length);
            return true;
        }
        if (buffer.size() >= kLongestName) return false;
        buffer.resize(std::min<std::size_t>(buffer.size() * 2, kLongestName));
    }
}

bool currentFolder(std::string& folder) {
    return win32::filledText(folder, [](wchar_t* buffer, std::uint32_t size) {
        return static_cast<std::uint32_t>(GetCurrentDirectoryW(size, buffer));
    });
}

bool windowsFolder(std::string& folder) {
    return win32::filledText(folder, [](wchar_t* buffer, std::uint32_t size) {
        return static_cast<std::uint32_t>(GetWindowsDirectoryW(buffer, size));
    });
}

bool systemFolder(std::string& folder) {
    return win32::filledText(folder, [](wchar_t* buffer, std::uint32_t size) {
        return static_cast<std::uint32_t>(GetSystemDirectoryW(buffer, size));
    });
}

bool temporaryFolder(std::string& folder) {
    return win32::filledText(folder, [](wchar_t* buffer, std::uint32_t size) {
        return static_cast<std::uint32_t>(GetTempPathW(size, buffer));
    });
}

// Format notes: the system's texts end in a line break (Wine's in "\r\r\n"),
// which the callers put themselves.
std::string failureReason() {
    const DWORD code = GetLastError();
    if (code == ERROR_SUCCESS) return std::string();
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length == 0 ? std::string() : win32::fromWide(text, length);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

std::uint32_t tickCount() { return GetTickCount(); }

bool findDataResource(const char* name, const std::uint8_t*& data, std::uint32_t& size) {
    HRSRC resource = FindResourceW(nullptr, win32::toWide(name).c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (resource == nullptr) return false;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    if (loaded == nullptr) return false;
    const void* bytes = LockResource(loaded);
    if (bytes == nullptr) return false;
    data = static_cast<const std::uint8_t*>(bytes);
    size = SizeofResource(nullptr, resource);
    return true;
}

namespace {

volatile LONG interruptFlag = 0;  // set by the console's control handler, never cleared

// Runs on a thread of its own; true keeps the process alive, to end as by
// Cancel.  Closing the window leaves it a few seconds to do so.
BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    InterlockedExchange(&interruptFlag, 1);
    return TRUE;
}

}  // namespace

void catchInterrupts() { SetConsoleCtrlHandler(onControl, TRUE); }

bool interrupted() { return InterlockedCompareExchange(&interruptFlag, 0, 0) != 0; }

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(win32::fromWide(wide[i], wcslen(wide[i])));
    LocalFree(wide);
    return arguments;
}

Handle standardInput() { return win32::fromHandle(GetStdHandle(STD_INPUT_HANDLE)); }

bool writeText(TextStream stream, const std::string& text) {
    HANDLE target = GetStdHandle(stream == TextStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (target == nullptr || target == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(target, &mode)) {
        const std::wstring wide = win32::toWide(text);
        return WriteConsoleW(target, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
    }
    return WriteFile(target, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
           written == text.size();
}

}  // namespace io::platform
