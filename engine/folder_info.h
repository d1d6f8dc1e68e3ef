// morva5::FolderInfo: the unpacker's record of the current folder entry.
#pragma once

#include <string>

namespace morva5 {

struct FolderInfo {
    void reset() { name.clear(); }

    // The folder entry's name as stored, without its final "/".
    std::string name;
};

}  // namespace morva5
