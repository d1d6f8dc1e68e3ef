// io::Path: operations on path names that need no open file.
//
// Existence tests, folder creation, absolute names, and the fixing of
// destination names: a free numbered variant chosen when the name is
// taken, over-long names shortened.  Lengths count in the platform's name
// unit (io::platform::kNameUnit) and cuts fall between code points.
// Failures raise io::Exception (module "I/O").
#pragma once

#include <cstddef>
#include <string>

#include "engine/exceptions.h"

namespace io {

class Path {
public:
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
    // When the name exists, replaces it by the first free one of
    // folder\base_1.ext ... folder\base_count.ext; true when it did.
    static bool makeUnique(std::string& name, int count);
    // How many numbered variants output tries for a taken name: name_1 ...
    // name_999.
    static constexpr int kNumberedVariants = 999;
    // The numbered variant of a component: base_number.ext, the base cut
    // where the suffix would make the component too long for the system.
    static std::string numberedVariant(const std::string& component, int number);
    // Shortens one component longer than limit to limit, keeping its
    // extension where the base name leaves room; true when it shortened it.
    static bool shorten(std::string& component, std::size_t limit);
    // Shortens a name longer than limit by its last component, keeping its
    // folder; true when it shortened it.
    static bool truncate(std::string& name, std::size_t limit);
};

}  // namespace io
