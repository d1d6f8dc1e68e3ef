// Folders, path names and code pages over the Win32 API.
#include <windows.h>

#include "file_system/platform.h"
#include "file_system/win32/long_path.h"
#include "file_system/win32/wide_text.h"

namespace io::platform {

// A folder named like a device (con, aux.txt) or with trailing dots or
// blanks is refused as the ordinary form would refuse or rename it, rather
// than made through the long form.  Folders are made one level at a time,
// so every component is checked as the last one, where the ordinary form
// looks at it.
bool createFolder(const std::string& name) {
    if (win32::readsOtherwise(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return CreateDirectoryW(win32::systemName(name).c_str(), nullptr) != 0;
}

// GetFullPathNameW resolves names of any length in their ordinary form, so
// the name goes in as it is.
bool fullPathName(const std::string& name, std::string& full) {
    if (name.empty()) return false;
    const std::wstring wide = win32::toWide(name);
    return win32::filledText(full, [&wide](wchar_t* buffer, std::uint32_t size) {
        return static_cast<std::uint32_t>(GetFullPathNameW(wide.c_str(), size, buffer, nullptr));
    });
}

namespace {

// Bytes of a code page as UTF-8; false when the code page maps them not.
bool codePageToUtf8(UINT codePage, const std::string& bytes, std::string& text) {
    text.clear();
    if (bytes.empty()) return true;
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length == 0) return false;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    text = win32::fromWide(wide);
    return true;
}

}  // namespace

bool oemToUtf8(const std::string& bytes, std::string& text) { return codePageToUtf8(CP_OEMCP, bytes, text); }

bool ansiToUtf8(const std::string& bytes, std::string& text) { return codePageToUtf8(CP_ACP, bytes, text); }

}  // namespace io::platform
