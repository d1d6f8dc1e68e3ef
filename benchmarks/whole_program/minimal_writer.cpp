// The Wine baseline of the whole-program comparison: a Win32 program that
// does only the file calls an extraction must do.  It reads a list of
// "size<TAB>path" lines (UTF-8, "/" between folders, a path ending in "/"
// a folder), and creates each folder, and each file with that many bytes
// written in 64 KiB blocks, below the current folder.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::wstring wide(const std::string& text) {
    std::wstring result(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                                           static_cast<int>(result.size()));
    result.resize(static_cast<std::size_t>(length));
    for (wchar_t& c : result) {
        if (c == L'/') c = L'\\';
    }
    return result;
}

// Creates the folders above path that are not there yet.
void makeParents(const std::wstring& path) {
    for (std::size_t at = path.find(L'\\'); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: minimal-writer LIST\n", stderr);
        return 2;
    }
    std::FILE* list = std::fopen(argv[1], "rb");
    if (list == nullptr) return 2;
    const std::vector<char> block(65536, 'x');
    char line[70000];
    while (std::fgets(line, sizeof line, list) != nullptr) {
        char* tab = std::strchr(line, '\t');
        if (tab == nullptr) continue;
        const unsigned long long size = std::strtoull(line, nullptr, 10);
        std::string name(tab + 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        const std::wstring path = wide(name);
        makeParents(path);
        if (!name.empty() && name.back() == '/') continue;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A name that differs from an earlier one only in case (the Linux
        // headers of the mixed tree have some) is written over, where the
        // self-extractor makes a numbered variant: the same work.
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
            file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
        for (unsigned long long left = size; left != 0;) {
            const DWORD length = static_cast<DWORD>(left < block.size() ? left : block.size());
            DWORD written = 0;
            if (!WriteFile(file, block.data(), length, &written, nullptr)) return 1;
            left -= written;
        }
        CloseHandle(file);
    }
    std::fclose(list);
    return 0;
}
