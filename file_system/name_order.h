// io::NameOrder: names ordered as the file system compares them
// (io::platform::compareNames), for the keys of maps and sets: on Windows
// "Data" and "DATA" are one key, on POSIX two.
#pragma once

#include <string>

#include "file_system/platform.h"

namespace io {

struct NameOrder {
    bool operator()(const std::string& a, const std::string& b) const { return platform::compareNames(a, b) < 0; }
};

}  // namespace io
