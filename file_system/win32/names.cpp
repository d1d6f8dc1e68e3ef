// Folders and path names over the Win32 API.
#include <windows.h>

#include <vector>

#include "file_system/platform.h"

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

bool isLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }

}  // namespace io::platform
