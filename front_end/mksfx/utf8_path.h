// UTF-8 names as std::filesystem paths and back.  A path made from a
// narrow std::string is read in the ANSI code page on Windows, which would
// garble (or refuse) any other character; char8_t text is UTF-8 on every
// platform.
#pragma once

#include <filesystem>
#include <string>

namespace sfx {

inline std::filesystem::path utf8Path(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string utf8Name(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace sfx
