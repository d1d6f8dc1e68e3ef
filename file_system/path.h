// io::Path: operations on path names that need no open file.
//
// Existence tests, folder creation, absolute names, and the fixing of
// destination names: forbidden characters removed, a free numbered variant
// chosen when the name is taken, over-long names shortened.  Failures raise
// io::Exception (module "I/O").
#pragma once

#include <cstddef>
#include <string>

#include "engine/exceptions.h"

namespace io {

class Path {
public:
    // Absolute names are produced in a buffer of this size, terminating
    // zero included.
    static constexpr std::size_t kAbsoluteNameBuffer = 260;

    // True when the name denotes an existing file or folder; never raises.
    static bool exists(const std::string& name);
    // True when the name denotes an existing folder (false for "").
    static bool isFolder(const std::string& name);
    // Creates the folder and every missing folder above it.  Nothing for
    // the empty name or a bare drive such as D:.
    static void createFolder(const std::string& name);
    // Creates the folder part of the name when it is not yet a folder.
    static void ensureParentFolder(const std::string& name);
    // Replaces the name by its absolute form ("" stands for the current
    // folder).
    static void absoluteName(std::string& name);
    // False for the bytes that may not appear in a file name.
    static bool isNameChar(unsigned char c);
    // Removes the forbidden single-byte characters; true when it removed any.
    static bool cleanName(std::string& name);
    // When the name exists, replaces it by the first free one of
    // folder\base_1.ext ... folder\base_count.ext; true when it did.
    static bool makeUnique(std::string& name, int count);
    // Shortens a name longer than limit characters (bytes) to limit,
    // keeping its folder and, where the base name leaves room, its
    // extension; true when it shortened it.
    static bool truncate(std::string& name, std::size_t limit);
};

}  // namespace io
