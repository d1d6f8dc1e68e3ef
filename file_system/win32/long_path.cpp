#include "file_system/win32/long_path.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "file_system/win32/wide_text.h"

namespace io::platform::win32 {

namespace {

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// \\?\ (the long form) and \\.\ (devices), with either separator: Win32
// takes both spellings as those forms.
bool isDeviceForm(const std::wstring& name) {
    return name.size() >= 4 && isSeparator(name[0]) && isSeparator(name[1]) &&
           (name[2] == L'?' || name[2] == L'.') && isSeparator(name[3]);
}

// The components of text (backslashes only) as the ordinary form's parsing
// leaves them: empty and "." components dropped, ".." taking the one before
// it away (none above the start).
std::vector<std::wstring> resolvedComponents(const std::wstring& text) {
    std::vector<std::wstring> components;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L'\\', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring component = text.substr(start, end - start);
        if (component == L"..") {
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && component != L".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    return components;
}

// root followed by the resolved components of rest, each behind a "\";
// a separator that ended rest still ends the result.
std::wstring joined(std::wstring root, const std::wstring& rest) {
    const std::vector<std::wstring> components = resolvedComponents(rest);
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i != 0) root += L'\\';
        root += components[i];
    }
    if (!components.empty() && !rest.empty() && rest.back() == L'\\') root += L'\\';
    return root;
}

}  // namespace

std::wstring longPath(const std::wstring& name) {
    if (isDeviceForm(name)) return name;
    std::wstring path = name;
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    // C:\rest
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\')
        return joined(kLongPrefix + path.substr(0, 3), path.substr(3));
    // \\server\share\rest: server and share both named.
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        const std::size_t serverEnd = path.find(L'\\', 2);
        if (serverEnd == std::wstring::npos || serverEnd == 2) return name;
        const std::size_t shareEnd = std::min(path.find(L'\\', serverEnd + 1), path.size());
        if (shareEnd == serverEnd + 1) return name;
        std::wstring root = kLongUncPrefix + path.substr(2, shareEnd - 2);
        if (shareEnd == path.size()) return root;
        return joined(root + L'\\', path.substr(shareEnd + 1));
    }
    return name;
}

std::wstring systemName(const std::string& name) { return longPath(toWide(name)); }

// GetFullPathNameW is the ordinary form's parsing: it turns a device name
// into \\.\NAME and drops trailing dots and blanks, where the long form
// keeps the name as it is.  Names are compared without regard to case, as
// the file system compares them.
bool readsOtherwise(const std::string& name) {
    const std::wstring wide = toWide(name);
    const std::wstring lengthened = longPath(wide);
    if (lengthened == wide) return false;
    std::string full;
    const bool resolved = filledText(full, [&wide](wchar_t* buffer, std::uint32_t size) {
        return static_cast<std::uint32_t>(GetFullPathNameW(wide.c_str(), size, buffer, nullptr));
    });
    if (!resolved) return true;
    const std::wstring ordinary = toWide(full);
    const std::wstring unprefixed = lengthened.rfind(kLongUncPrefix, 0) == 0
                                        ? L"\\\\" + lengthened.substr(std::wstring(kLongUncPrefix).size())
                                        : lengthened.substr(std::wstring(kLongPrefix).size());
    return CompareStringOrdinal(ordinary.c_str(), static_cast<int>(ordinary.size()), unprefixed.c_str(),
                                static_cast<int>(unprefixed.size()), TRUE) != CSTR_EQUAL;
}

}  // namespace io::platform::win32
