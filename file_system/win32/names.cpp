// Folders and path names over the Win32 API.
#include <windows.h>

#include <vector>

#include "file_system/platform.h"
#include "file_system/win32/wide_text.h"

namespace io::platform {

bool createFolder(const std::string& name) { return CreateDirectoryA(name.c_str(), nullptr) != 0; }

bool fullPathName(const std::string& name, std::string& full) {
    if (name.empty()) return false;
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetFullPathNameA(name.c_str(), static_cast<DWORD>(buffer.size()),
                                        buffer.data(), nullptr);
        if (length == 0) return false;
        // A result that does not fit comes back as the size it needs.
        if (length < buffer.size()) {
            full.assign(buffer.data(), length);
            return true;
        }
        buffer.resize(length + 1);
    }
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
